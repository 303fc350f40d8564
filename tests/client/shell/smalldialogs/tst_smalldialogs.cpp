// The update, about and QR-hint dialogs in real windows.
#include "AboutDlg.h"
#include "QrHintDlg.h"
#include "UpdaterDlg.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "ScreenPixels.h"
#include "WidgetLookup.h"

using testsupport::Child;

namespace {

// Builds the path of a "screenshots" folder under the process's current directory and makes it on
// each call, so any test can save a picture without depending on test order; the mkpath result is
// not checked, so a failure shows up later as a failed save.
QString ShotFolder()
{
    const QString folder = QDir::currentPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return folder;
}

}  // namespace

class TestSmallDialogs : public QObject {
    Q_OBJECT
private slots:
    void updaterResults_data();
    void updaterResults();
    void updaterShowsNewVersion();
    void aboutClosesWithTwo();
    void aboutEscapeGivesZero();
    void aboutDragsWithLeftButtonOnly();
    void qrHintScalesPicture_data();
    void qrHintScalesPicture();
    void qrHintClosesOnItsButton();
    void qrHintClosesWhenAnotherWindowIsActivated();
};

void TestSmallDialogs::updaterResults_data()
{
    QTest::addColumn<bool>("webDownload");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("expected");

    // Each of the four actions runs against both the normal and the download-page form, giving
    // eight rows such as "normal: later"; expected is the result the dialog's finished signal must
    // carry.
    for (bool web : {false, true}) {
        const char* form = web ? "download-page" : "normal";
        QTest::addRow("%s: later", form) << web << "later" << 1;
        QTest::addRow("%s: update", form) << web << "update" << 0;
        QTest::addRow("%s: escape", form) << web << "escape" << 1;
        QTest::addRow("%s: window close", form) << web << "close" << 1;
    }
}

// "暂不更新" is 1 and the update button 0 in both forms; Escape and closing the
// window must never mean "update".
void TestSmallDialogs::updaterResults()
{
    QFETCH(bool, webDownload);
    QFETCH(QString, action);
    QFETCH(int, expected);

    UpdaterDlg dlg;
    dlg.SetNewVersion(QStringLiteral("v2.0.0"));
    if (webDownload)
        dlg.SetWebDownload();
    // The spy is made before the dialog opens, so an emission caused by any action is counted;
    // finished.first().first() is the result argument of the first emission.
    QSignalSpy finished(&dlg, &QDialog::finished);
    // open() shows the dialog and returns at once, so the test can keep driving it with simulated
    // input.
    dlg.open();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));

    auto* updateBtn = Child<QPushButton>(&dlg, "pushButton_2");
    QVERIFY(updateBtn);
    QCOMPARE(updateBtn->text(), webDownload ? QStringLiteral("去官网下载") : QStringLiteral("立即更新"));

    // The "close" rows fall through to the final else, where closing the window is expected to
    // give 1, the same as "later".
    if (action == QLatin1String("later"))
        QTest::mouseClick(Child<QPushButton>(&dlg, "pushButton"), Qt::LeftButton);
    else if (action == QLatin1String("update"))
        QTest::mouseClick(updateBtn, Qt::LeftButton);
    else if (action == QLatin1String("escape"))
        QTest::keyClick(&dlg, Qt::Key_Escape);
    else
        dlg.close();

    // Exactly one emission is required, so Escape or a window close must not also fire a button's
    // result.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toInt(), expected);
    QVERIFY(!dlg.isVisible());
}

void TestSmallDialogs::updaterShowsNewVersion()
{
    UpdaterDlg dlg;
    // The version carries markup so the label's plain-text format can be checked: the tags must
    // show literally in the text instead of being rendered.
    dlg.SetNewVersion(QStringLiteral("v1.2.3<b>x</b>"));
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    auto* line = Child<QLabel>(&dlg, "label_2");
    QVERIFY(line);
    QCOMPARE(line->text(), QStringLiteral("Marovi学生版已经更新版本至v1.2.3<b>x</b>"));
    QCOMPARE(line->textFormat(), Qt::PlainText);
    QVERIFY(dlg.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(dlg.size(), QSize(460, 360));
    // The second half only sets up the saved picture: the download-page form, a 50 ms wait for
    // layout and painting, then the grab.
    dlg.SetNewVersion(QStringLiteral("v1.2.3"));
    dlg.SetWebDownload();
    QTest::qWait(50);
    QVERIFY(dlg.grab().save(ShotFolder() + QStringLiteral("/UpdaterDlg.png")));
}

void TestSmallDialogs::aboutClosesWithTwo()
{
    AboutDlg dlg;
    dlg.SetVersion(QStringLiteral("v1.0.4"));
    QSignalSpy finished(&dlg, &QDialog::finished);
    dlg.open();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCOMPARE(Child<QLabel>(&dlg, "versionNumLab")->text(), QStringLiteral("v1.0.4"));
    QVERIFY(dlg.grab().save(ShotFolder() + QStringLiteral("/AboutDlg.png")));

    // The close button finishes with 2, while Escape in the next case gives 0.
    QTest::mouseClick(Child<QPushButton>(&dlg, "closeBtn"), Qt::LeftButton);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toInt(), 2);
}

void TestSmallDialogs::aboutEscapeGivesZero()
{
    AboutDlg dlg;
    QSignalSpy finished(&dlg, &QDialog::finished);
    dlg.open();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QTest::keyClick(&dlg, Qt::Key_Escape);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toInt(), 0);
}

void TestSmallDialogs::aboutDragsWithLeftButtonOnly()
{
    AboutDlg dlg;
    dlg.move(100, 100);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    const QPoint start = dlg.pos();
    // grip is in widget coordinates, 200 px right and 60 px down from the dialog's top-left
    // corner, a point the test treats as draggable.
    const QPoint grip(200, 60);

    // A right-button press does not arm dragging.
    QTest::mousePress(&dlg, Qt::RightButton, Qt::NoModifier, grip);
    // Move events are sent directly with an explicit global position, because the drag follows the
    // global cursor; the buttons argument says which button is held.
    QMouseEvent move1(QEvent::MouseMove, grip + QPoint(30, 20), dlg.mapToGlobal(grip + QPoint(30, 20)), Qt::NoButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(&dlg, &move1);
    QCOMPARE(dlg.pos(), start);
    QTest::mouseRelease(&dlg, Qt::RightButton, Qt::NoModifier, grip);

    // A left-button press makes the window follow the cursor until the release.
    QTest::mousePress(&dlg, Qt::LeftButton, Qt::NoModifier, grip);
    const QPoint globalGrip = dlg.mapToGlobal(grip);
    QMouseEvent move2(QEvent::MouseMove, grip + QPoint(40, 25), globalGrip + QPoint(40, 25), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dlg, &move2);
    // With the left button held, moving 40 px right and 25 px down from the press point must move
    // the window by the same (40, 25); QTRY_COMPARE waits because the window system may apply the
    // move later.
    QTRY_COMPARE(dlg.pos(), start + QPoint(40, 25));
    QTest::mouseRelease(&dlg, Qt::LeftButton, Qt::NoModifier, grip);
    const QPoint afterRelease = dlg.pos();
    // After the release the global cursor jumps by (90, 90), and the window must stay where it
    // was, which shows the release ended the drag.
    QMouseEvent move3(QEvent::MouseMove, grip, globalGrip + QPoint(90, 90), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&dlg, &move3);
    QCOMPARE(dlg.pos(), afterRelease);
}

// Encodes an all-black RGB32 image of the given size as PNG bytes in memory, the form in which the
// dialog receives its picture.
QByteArray PngBytes(const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void TestSmallDialogs::qrHintScalesPicture_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("shown");

    // Expected sizes come from fitting into 168 x 168 with aspect kept: 400 x 200 scales by 0.42
    // to 168 x 84, 100 x 300 by 0.56 to 56 x 168, and 84 x 84 doubles to 168 x 168; an invalid
    // QSize marks bytes that decode to nothing.
    QTest::newRow("wide picture") << PngBytes(QSize(400, 200)) << QSize(168, 84);
    QTest::newRow("tall picture") << PngBytes(QSize(100, 300)) << QSize(56, 168);
    QTest::newRow("small picture grows") << PngBytes(QSize(84, 84)) << QSize(168, 168);
    QTest::newRow("no picture") << QByteArray("not a picture") << QSize();
}

// The picture is fitted, aspect kept, into 168 x 168; bytes that are no picture
// leave the white square empty. The popup (a native window of its own) shows on
// the screen what it drew.
void TestSmallDialogs::qrHintScalesPicture()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, shown);

    // A QPointer because the dialog deletes itself on close; the pointer turning null is how the
    // tests observe that deletion.
    QPointer<QrHintDlg> dlg = new QrHintDlg(bytes);
    QVERIFY(dlg->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(dlg->windowTitle(), QStringLiteral("Pelora扫码选购课程"));
    QCOMPARE(Child<QLabel>(dlg, "qrhint")->text(), QStringLiteral("Pelora扫码选购课程"));
    const QPixmap pixmap = Child<QLabel>(dlg, "qrimg")->pixmap(Qt::ReturnByValue);
    if (shown.isValid())
        QCOMPARE(pixmap.size(), shown);
    else
        QVERIFY(pixmap.isNull());
    // Only one row does the on-screen check, as it needs an exposed window and a read-back of
    // screen pixels.
    if (QTest::currentDataTag() == QLatin1String("wide picture")) {
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg));
        auto* back = Child<QWidget>(dlg, "backWid");
        QCOMPARE(testsupport::WaitForScreenToShow(*back), 0);
        const QImage shown = testsupport::ScreenImage(*back);
        QVERIFY(shown.save(ShotFolder() + QStringLiteral("/QrHintDlg.png")));
        // The dark panel round the white square with the black picture in its middle.
        const QLabel* qrimg = Child<QLabel>(dlg, "qrimg");
        // (4, 40) lies in the dark panel margin; the label's (2, 2) lies in the white square but
        // outside the centred 168 x 84 picture; the label's centre lies on the black picture.
        QCOMPARE(shown.pixelColor(4, 40), QColor(0x33, 0x33, 0x33));
        QCOMPARE(shown.pixelColor(qrimg->mapTo(back, QPoint(2, 2))), QColor(Qt::white));
        QCOMPARE(shown.pixelColor(qrimg->mapTo(back, qrimg->rect().center())), QColor(Qt::black));
    }
    // With WA_DeleteOnClose the close schedules a deferred delete; QTRY_VERIFY spins the event
    // loop until it has run.
    dlg->close();
    QTRY_VERIFY(dlg.isNull());
}

void TestSmallDialogs::qrHintClosesOnItsButton()
{
    QPointer<QrHintDlg> dlg = new QrHintDlg(PngBytes(QSize(200, 200)));
    dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg));
    QTest::mouseClick(Child<QPushButton>(dlg, "closeBtn"), Qt::LeftButton);
    QTRY_VERIFY(dlg.isNull());
}

// Clicking elsewhere (another window becomes active) closes and deletes it.
void TestSmallDialogs::qrHintClosesWhenAnotherWindowIsActivated()
{
    // A plain second window placed away from the popup, so activating it takes the active state
    // off the popup.
    QWidget other;
    other.resize(300, 200);
    other.move(700, 100);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));

    QPointer<QrHintDlg> dlg = new QrHintDlg(PngBytes(QSize(200, 200)));
    dlg->move(100, 100);
    dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg));
    // The popup has to be active first, otherwise activating the other window would be no change
    // for it to react to.
    QTRY_VERIFY(dlg->isActiveWindow());

    other.activateWindow();
    QTRY_VERIFY(dlg.isNull());
}

QTEST_MAIN(TestSmallDialogs)
#include "tst_smalldialogs.moc"
