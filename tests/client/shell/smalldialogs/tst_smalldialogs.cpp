// The update, about and QR-hint dialogs in real windows.
#include "AboutDlg.h"
#include "UpdaterDlg.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {

QString ShotFolder()
{
    const QString folder = QDir::currentPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return folder;
}

template <typename T>
T* Child(QWidget* parent, const char* name)
{
    T* child = parent->findChild<T*>(QString::fromLatin1(name));
    if (!child)
        qWarning("no child %s", name);
    return child;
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
};

void TestSmallDialogs::updaterResults_data()
{
    QTest::addColumn<bool>("webDownload");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("expected");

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
    QSignalSpy finished(&dlg, &QDialog::finished);
    dlg.open();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));

    auto* updateBtn = Child<QPushButton>(&dlg, "pushButton_2");
    QVERIFY(updateBtn);
    QCOMPARE(updateBtn->text(), webDownload ? QStringLiteral("去官网下载") : QStringLiteral("立即更新"));

    if (action == QLatin1String("later"))
        QTest::mouseClick(Child<QPushButton>(&dlg, "pushButton"), Qt::LeftButton);
    else if (action == QLatin1String("update"))
        QTest::mouseClick(updateBtn, Qt::LeftButton);
    else if (action == QLatin1String("escape"))
        QTest::keyClick(&dlg, Qt::Key_Escape);
    else
        dlg.close();

    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toInt(), expected);
    QVERIFY(!dlg.isVisible());
}

void TestSmallDialogs::updaterShowsNewVersion()
{
    UpdaterDlg dlg;
    dlg.SetNewVersion(QStringLiteral("v1.2.3<b>x</b>"));
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    auto* line = Child<QLabel>(&dlg, "label_2");
    QVERIFY(line);
    QCOMPARE(line->text(), QStringLiteral("Marovi学生版已经更新版本至v1.2.3<b>x</b>"));
    QCOMPARE(line->textFormat(), Qt::PlainText);
    QVERIFY(dlg.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(dlg.size(), QSize(460, 360));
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
    const QPoint grip(200, 60);

    // A right-button press does not arm dragging.
    QTest::mousePress(&dlg, Qt::RightButton, Qt::NoModifier, grip);
    QMouseEvent move1(QEvent::MouseMove, grip + QPoint(30, 20), dlg.mapToGlobal(grip + QPoint(30, 20)),
                      Qt::NoButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(&dlg, &move1);
    QCOMPARE(dlg.pos(), start);
    QTest::mouseRelease(&dlg, Qt::RightButton, Qt::NoModifier, grip);

    // A left-button press makes the window follow the cursor until the release.
    QTest::mousePress(&dlg, Qt::LeftButton, Qt::NoModifier, grip);
    const QPoint globalGrip = dlg.mapToGlobal(grip);
    QMouseEvent move2(QEvent::MouseMove, grip + QPoint(40, 25), globalGrip + QPoint(40, 25), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dlg, &move2);
    QTRY_COMPARE(dlg.pos(), start + QPoint(40, 25));
    QTest::mouseRelease(&dlg, Qt::LeftButton, Qt::NoModifier, grip);
    const QPoint afterRelease = dlg.pos();
    QMouseEvent move3(QEvent::MouseMove, grip, globalGrip + QPoint(90, 90), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&dlg, &move3);
    QCOMPARE(dlg.pos(), afterRelease);
}

QTEST_MAIN(TestSmallDialogs)
#include "tst_smalldialogs.moc"
