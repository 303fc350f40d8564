// The classroom's reminder dialog (texts, buttons, results, the count-down), the
// mask in each mode with its progress texts and buttons, and the painted
// microphone slider at its levels and under the mouse.
#include <QtTest>

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

#include "GifLoadingWid.h"
#include "MaskBackWid.h"
#include "PBarSliderPlus.h"
#include "TipDlg.h"
#include "WindowTestSupport.h"

namespace {

// Finds a descendant label by object name through QObject::findChild, which searches recursively,
// so it also reaches labels inside nested form widgets; it returns null when no label has that
// name.
QLabel* Label(QWidget* parent, const char* name)
{
    return parent->findChild<QLabel*>(QString::fromLatin1(name));
}

// Same search for push buttons; the tests dereference the result directly, so a renamed button in
// the form ends the test with a crash rather than a failed comparison.
QPushButton* Button(QWidget* parent, const char* name)
{
    return parent->findChild<QPushButton*>(QString::fromLatin1(name));
}

// The mask's five children that can be visible, by object name.
QStringList VisibleChildren(MaskBackWid& mask)
{
    // Names are added in the order of the array below, not the order of the children, so every
    // expected list in maskModes_data must follow this order.
    QStringList names;
    for (const char* name : {"startLiveBtn", "maskCloseBtn", "maskMinBtn", "progressLab", "loadingWid"}) {
        auto* child = mask.findChild<QWidget*>(QString::fromLatin1(name));
        // isVisible() is true only while the child and all its ancestors are shown, so a child
        // that a mode will display does not count until the mask itself is on screen.
        if (child && child->isVisible())
            names << QString::fromLatin1(name);
    }
    return names;
}

// Top-left corner that centres the child in the mask, using integer division: a 100 x 30 child in
// a 640 x 360 mask gives (320 - 50, 180 - 15) = (270, 165).
QPoint CentredPos(const QWidget* child, const QWidget* mask)
{
    return QPoint(mask->width() / 2 - child->width() / 2, mask->height() / 2 - child->height() / 2);
}

// QColor built from a QRgb ignores the alpha component, so pixels are compared by their opaque RGB
// value only.
QColor At(const QImage& image, int x, int y)
{
    return QColor(image.pixel(x, y));
}

}  // namespace

// Each private slot is run by QtTest as one test, and a slot ending in _data supplies the rows for
// the test of the same name.
class TestClassroomDialogs : public QObject {
    Q_OBJECT
private slots:
    void tipDlgFormAndTexts();
    void tipDlgResults_data();
    void tipDlgResults();
    void tipDlgCountDownEndsWithOne();
    void tipDlgOnTheHeapSurvivesItsReceiver();
    void maskModes_data();
    void maskModes();
    void maskProgressTexts_data();
    void maskProgressTexts();
    void maskButtons();
    void sliderPainting_data();
    void sliderPainting();
    void sliderMouse_data();
    void sliderMouse();
};

void TestClassroomDialogs::tipDlgFormAndTexts()
{
    TipDlg dlg;
    QCOMPARE(dlg.objectName(), QStringLiteral("TipDlg"));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("提醒"));
    QVERIFY(dlg.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(Label(&dlg, "tipTitleLab")->text(), QStringLiteral("老师不在教室"));
    QCOMPARE(Label(&dlg, "tipTextLab")->text(), QStringLiteral("老师暂时不在，试试重新进入或稍后再次尝试"));
    QCOMPARE(Button(&dlg, "confirmBtn")->text(), QStringLiteral("重新进入"));
    QCOMPARE(Button(&dlg, "cancelBtn")->text(), QStringLiteral("稍后尝试"));
    dlg.show();
    // The dialog must be exposed before grab(), otherwise the saved screenshot may show an
    // unpainted window.
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QVERIFY(windowtest::SaveScreenshot(dlg.grab().toImage(), QStringLiteral("TipDlg-default")));

    // An empty button text keeps the form's; visibility follows the flags.
    dlg.SetButtons(QString(), QStringLiteral("以后再说"), true, false);
    // The first text and the first flag go to confirmBtn, the second text and flag to cancelBtn.
    QCOMPARE(Button(&dlg, "confirmBtn")->text(), QStringLiteral("重新进入"));
    QCOMPARE(Button(&dlg, "cancelBtn")->text(), QStringLiteral("以后再说"));
    // These isVisible checks can pass only because the dialog was shown above; on a hidden dialog
    // every button would read as invisible.
    QVERIFY(Button(&dlg, "confirmBtn")->isVisible());
    QVERIFY(!Button(&dlg, "cancelBtn")->isVisible());
    dlg.SetButtons(QStringLiteral("确定"), QString(), false, true);
    QCOMPARE(Button(&dlg, "confirmBtn")->text(), QStringLiteral("确定"));
    QVERIFY(!Button(&dlg, "confirmBtn")->isVisible());
    QVERIFY(Button(&dlg, "cancelBtn")->isVisible());

    // Texts are set as given, empty ones too, and shown as plain text.
    dlg.SetTipText(QStringLiteral("<b>发送信息失败</b>"), QString());
    QCOMPARE(Label(&dlg, "tipTitleLab")->text(), QStringLiteral("<b>发送信息失败</b>"));
    // With PlainText the markup stays literal characters instead of being rendered bold.
    QCOMPARE(Label(&dlg, "tipTitleLab")->textFormat(), Qt::PlainText);
    QCOMPARE(Label(&dlg, "tipTextLab")->text(), QString());

    dlg.MoveToBottomRight();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Right edge flush with the available width and bottom 10 px above the available height: in a
    // 1920 x 1040 area a 400 x 200 dialog goes to (1520, 830).
    QCOMPARE(dlg.pos(), QPoint(area.width() - dlg.width(), area.height() - dlg.height() - 10));
}

void TestClassroomDialogs::tipDlgResults_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("getouts");
    // Confirm ends exec with 1 and emits EmitGetout once; cancel ends with -1 and escape with 0,
    // QDialog's rejected code, so the two ways of declining stay distinguishable and neither
    // emits.
    QTest::newRow("confirm") << QStringLiteral("confirmBtn") << 1 << 1;
    QTest::newRow("cancel") << QStringLiteral("cancelBtn") << -1 << 0;
    QTest::newRow("escape") << QStringLiteral("escape") << 0 << 0;
}

void TestClassroomDialogs::tipDlgResults()
{
    QFETCH(QString, action);
    QFETCH(int, result);
    QFETCH(int, getouts);
    TipDlg dlg;
    QSignalSpy getout(&dlg, &TipDlg::EmitGetout);
    // exec() below blocks until the dialog ends, so the answer is given from this lambda, which
    // captures the action by value and presses Escape or clicks the named button.
    windowtest::ModalAnswer<TipDlg> answer([action](TipDlg* shown) {
        if (action == QStringLiteral("escape"))
            QTest::keyClick(shown, Qt::Key_Escape);
        else
            QTest::mouseClick(shown->findChild<QPushButton*>(action), Qt::LeftButton);
    });
    QCOMPARE(dlg.exec(), result);
    QCOMPARE(getout.count(), getouts);
}

void TestClassroomDialogs::tipDlgCountDownEndsWithOne()
{
    TipDlg dlg;
    dlg.SetTipText(QStringLiteral("已被老师移出教室"), QString());
    dlg.SetButtons(QStringLiteral("3s后关闭"), QString(), true, false);
    QSignalSpy getout(&dlg, &TipDlg::EmitGetout);
    QStringList texts;
    QPushButton* confirm = Button(&dlg, "confirmBtn");
    // Polls the confirm button's text every 20 ms, because the test has no signal for each tick of
    // the count-down.
    QTimer watch;
    connect(&watch, &QTimer::timeout, &dlg, [&texts, confirm] {
        // Only a text that differs from the last recorded one is added, so repeated samples of one
        // label collapse into one entry.
        if (texts.isEmpty() || texts.last() != confirm->text())
            texts << confirm->text();
    });
    watch.start(20);
    // The last text is set in the same tick that ends the dialog.
    connect(&dlg, &TipDlg::EmitGetout, &dlg, [&texts, confirm] { texts << confirm->text(); });
    dlg.StartCountDown(3);
    QCOMPARE(dlg.exec(), 1);
    // A count-down from 3 shows four texts: the starting one, then 2, 1 and 0, and the dialog ends
    // on 0 with result 1, as a confirm click would.
    QCOMPARE(texts, (QStringList{QStringLiteral("3s后关闭"), QStringLiteral("2s后关闭"), QStringLiteral("1s后关闭"),
                                 QStringLiteral("0s后关闭")}));
    QCOMPARE(getout.count(), 1);
    QTest::qWait(1300);  // the count-down has stopped: nothing more happens
    QCOMPARE(getout.count(), 1);
}

void TestClassroomDialogs::tipDlgOnTheHeapSurvivesItsReceiver()
{
    // As the teacher's removal uses it: on the heap, shown without blocking, and
    // its receiver ends the window that owns it.
    auto* owner = new QWidget();
    // QPointer becomes null when the dialog is deleted, so the test can check for deletion without
    // touching freed memory.
    QPointer<TipDlg> dlg = new TipDlg(owner);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    // Deleting the owner from this slot also deletes the dialog, its child, while the dialog is
    // still emitting; the test requires that to finish without a crash.
    connect(dlg.data(), &TipDlg::EmitGetout, owner, [owner] { delete owner; });
    dlg->StartCountDown(1);
    dlg->show();
    // Processes events and re-checks until the dialog is gone, failing once the limit passes.
    QTRY_VERIFY_WITH_TIMEOUT(dlg.isNull(), testsupport::kWaitLimitMs);

    // Without a parent and with WA_DeleteOnClose, a click on confirm must close the dialog and so
    // delete it.
    QPointer<TipDlg> closing = new TipDlg();
    closing->setAttribute(Qt::WA_DeleteOnClose);
    closing->show();
    QVERIFY(QTest::qWaitForWindowExposed(closing.data()));
    QTest::mouseClick(Button(closing.data(), "confirmBtn"), Qt::LeftButton);
    QTRY_VERIFY(closing.isNull());
}

void TestClassroomDialogs::maskModes_data()
{
    QTest::addColumn<int>("mode");
    // The backdrop is a text expected inside backWid's style sheet and the label the progress
    // label's text; an empty value in either column means that check is skipped.
    QTest::addColumn<QString>("backdrop");
    QTest::addColumn<QStringList>("visible");
    QTest::addColumn<QString>("label");
    const QString light = QStringLiteral("background:rgba(0,0,0,0.3);");
    const QString dark = QStringLiteral("background:rgba(0,0,0,0.5);");
    // Mode 1 uses the darker 0.5 tint and modes 0, 2, 3, 4 and 5 the lighter 0.3 one; mode 7 shows
    // no child at all.
    QTest::newRow("0 backdrop only") << 0 << light << QStringList{} << QString();
    QTest::newRow("1 start") << 1 << dark << QStringList{"startLiveBtn", "maskCloseBtn", "maskMinBtn"} << QString();
    QTest::newRow("2 homework") << 2 << light << QStringList{"progressLab"} << QStringLiteral("正在上传作业");
    QTest::newRow("3 picture") << 3 << light << QStringList{"progressLab"} << QStringLiteral("正在加载图片");
    QTest::newRow("4 courseware") << 4 << light << QStringList{"progressLab"}
                                  << QStringLiteral("正在上传课件 当前已上传: 0 %");
    QTest::newRow("5 loading") << 5 << light << QStringList{"loadingWid"} << QString();
    QTest::newRow("7 unknown") << 7 << QString() << QStringList{} << QString();
}

void TestClassroomDialogs::maskModes()
{
    QFETCH(int, mode);
    QFETCH(QString, backdrop);
    QFETCH(QStringList, visible);
    QFETCH(QString, label);

    QWidget owner;
    // The mask has a parent yet must be its own window; the owner on the stack would also delete
    // it on return, so the guard proves the earlier deletion on close.
    auto* mask = new MaskBackWid(&owner);
    QPointer<MaskBackWid> guard = mask;
    QVERIFY(mask->isWindow());
    QCOMPARE(mask->objectName(), QStringLiteral("MaskBackWid"));
    // Setting a mode hides every child of the one shown before.
    mask->SetMaskType(1);
    mask->show();
    QVERIFY(QTest::qWaitForWindowExposed(mask));
    QCOMPARE(VisibleChildren(*mask).size(), 3);
    mask->SetMaskType(mode);
    QCOMPARE(mask->MaskType(), mode);
    // Right after a mode change nothing is visible even though the mask is still shown; the new
    // mode's children appear only after the hide and show that follow.
    QVERIFY(VisibleChildren(*mask).isEmpty());
    mask->hide();
    // The child positions checked below are computed from this 640 x 360 size.
    mask->setGeometry(100, 80, 640, 360);
    mask->show();
    QVERIFY(QTest::qWaitForWindowExposed(mask));
    QCOMPARE(VisibleChildren(*mask), visible);

    auto* backWid = mask->findChild<QWidget*>(QStringLiteral("backWid"));
    if (!backdrop.isEmpty())
        QVERIFY2(backWid->styleSheet().contains(backdrop), qPrintable(backWid->styleSheet()));
    if (!label.isEmpty())
        QCOMPARE(Label(mask, "progressLab")->text(), label);
    for (const QString& name : visible) {
        auto* child = mask->findChild<QWidget*>(name);
        if (name == QStringLiteral("maskCloseBtn"))
            QCOMPARE(child->pos(), QPoint(640 - 35, 5));
        else if (name == QStringLiteral("maskMinBtn"))
            QCOMPARE(child->pos(), QPoint(640 - 60, 5));
        else
            QCOMPARE(child->pos(), CentredPos(child, mask));
    }
    // grabWindow reads from the screen rather than from the widget, so pending paints are given
    // time to land first.
    QTest::qWait(50);
    QVERIFY(windowtest::SaveScreenshot(QGuiApplication::primaryScreen()->grabWindow(mask->winId()).toImage(),
                                       QStringLiteral("MaskBackWid-mode%1").arg(mode)));
    if (mode == 0) {
        // Only the translucent backdrop: the same dark tint everywhere.
        const QImage image = mask->grab().toImage();
        const QColor corner = At(image, 5, 5);
        QCOMPARE(At(image, 320, 180), corner);
        QCOMPARE(At(image, 630, 350), corner);
    }

    // A resize places them again; in mode 1 the minimise button then sits further left.
    mask->resize(800, 450);
    for (const QString& name : visible) {
        auto* child = mask->findChild<QWidget*>(name);
        if (name == QStringLiteral("maskCloseBtn"))
            QCOMPARE(child->pos(), QPoint(800 - 35, 5));
        else if (name == QStringLiteral("maskMinBtn"))
            QCOMPARE(child->pos(), QPoint(800 - 85, 5));
        else
            QCOMPARE(child->pos(), CentredPos(child, mask));
    }
    mask->close();
    QTRY_VERIFY(guard.isNull());  // deleted when closed
}

void TestClassroomDialogs::maskProgressTexts_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("sent");
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("text");
    // The percentage is sent * 100 / total truncated: 2 of 3 gives 66, 1 of 4 gives 25.
    QTest::newRow("homework half") << 2 << 50 << 100 << QStringLiteral("正在上传作业 当前已上传: 50 %");
    QTest::newRow("homework truncated") << 2 << 2 << 3 << QStringLiteral("正在上传作业 当前已上传: 66 %");
    // A finished homework upload shows 99% with no space, yet finished courseware shows 100 %.
    QTest::newRow("homework done shows 99") << 2 << 10 << 10 << QStringLiteral("正在上传作业 当前已上传: 99%");
    // 1500000000 * 100 exceeds 2147483647, so 75 % is expected only if the percentage is computed
    // without overflowing a 32-bit int.
    QTest::newRow("homework large sizes")
        << 2 << 1500000000 << 2000000000 << QStringLiteral("正在上传作业 当前已上传: 75 %");
    // A total of 0 must give 0 % instead of dividing by zero.
    QTest::newRow("homework total 0") << 2 << 5 << 0 << QStringLiteral("正在上传作业 当前已上传: 0 %");
    QTest::newRow("picture") << 3 << 1 << 4 << QStringLiteral("正在加载图片 当前已上传: 25 %");
    QTest::newRow("courseware done") << 4 << 7 << 7 << QStringLiteral("正在上传课件 当前已上传: 100 %");
    // In mode 5 the label keeps its own text and the progress is ignored.
    QTest::newRow("loading unchanged") << 5 << 1 << 2 << QStringLiteral("正在加载");
}

void TestClassroomDialogs::maskProgressTexts()
{
    QFETCH(int, mode);
    QFETCH(int, sent);
    QFETCH(int, total);
    QFETCH(QString, text);
    MaskBackWid mask;
    mask.SetMaskType(mode);
    // SetProgress returns the current mask type, and the label is checked without the mask ever
    // being shown.
    QCOMPARE(mask.SetProgress(sent, total), mode);
    QCOMPARE(Label(&mask, "progressLab")->text(), text);
}

void TestClassroomDialogs::maskButtons()
{
    MaskBackWid mask;
    mask.SetMaskType(1);
    mask.setGeometry(60, 60, 700, 400);
    mask.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mask));
    QSignalSpy start(&mask, &MaskBackWid::EmitStartSignal);
    QSignalSpy minimise(&mask, &MaskBackWid::EmitMinMain);
    QSignalSpy close(&mask, &MaskBackWid::EmitCloseMain);
    QTest::mouseClick(Button(&mask, "startLiveBtn"), Qt::LeftButton);
    QTest::mouseClick(Button(&mask, "maskMinBtn"), Qt::LeftButton);
    QCOMPARE(start.count(), 1);
    QCOMPARE(minimise.count(), 1);
    QTest::mouseClick(Button(&mask, "maskCloseBtn"), Qt::LeftButton);
    QCOMPARE(close.count(), 1);
    // After close has been clicked the minimise button is disabled, so the click below emits
    // nothing more.
    QVERIFY(!Button(&mask, "maskMinBtn")->isEnabled());
    QTest::mouseClick(Button(&mask, "maskMinBtn"), Qt::LeftButton);
    QCOMPARE(minimise.count(), 1);
    QCOMPARE(Button(&mask, "startLiveBtn")->text(), QStringLiteral("开始上课"));
}

void TestClassroomDialogs::sliderPainting_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("level");
    // The handle's centre is value + 9, so it runs from 9 to 109 over values 0 to 100.
    QTest::addColumn<int>("handleX");  // the handle's centre
    // The live bar is kept * 118 / 100 truncated: 30 gives 35, 51 gives 60 and 100 gives 118.
    QTest::addColumn<int>("liveTo");   // width of the live level bar
    QTest::addColumn<int>("kept");     // the level the slider keeps
    // 118 x 19, as in the classroom window.
    QTest::newRow("0, silent") << 0 << 0 << 9 << 0 << 0;
    QTest::newRow("middle, level below the handle") << 50 << 30 << 59 << 35 << 30;
    // With the value at 50, a level of 80 is kept as 51.
    QTest::newRow("middle, level past the handle") << 50 << 80 << 59 << 60 << 51;
    QTest::newRow("full, full level") << 100 << 100 << 109 << 118 << 100;
}

void TestClassroomDialogs::sliderPainting()
{
    QFETCH(int, value);
    QFETCH(int, level);
    QFETCH(int, handleX);
    QFETCH(int, liveTo);
    QFETCH(int, kept);

    PBarSliderPlus slider;
    slider.resize(118, 19);
    slider.SetValue(value);
    slider.SetLevel(level);
    QCOMPARE(slider.Level(), kept);
    slider.show();
    QVERIFY(QTest::qWaitForWindowExposed(&slider));
    const QImage image = slider.grab().toImage();
    // Scaling is for the saved screenshot only; all pixel checks below use the unscaled 118 x 19
    // image.
    QVERIFY(windowtest::SaveScreenshot(image.scaled(118 * 4, 19 * 4),
                                       QStringLiteral("PBarSliderPlus-%1-%2").arg(value).arg(level)));

    const QColor background(42, 42, 42);
    const QColor groove(71, 71, 71);
    const QColor filled(103, 73, 24);
    const QColor live(243, 152, 2);
    QCOMPARE(At(image, 2, 17), background);              // below the groove
    QCOMPARE(At(image, handleX, 8), QColor(Qt::white));  // the handle
    QCOMPARE(At(image, handleX, 1), QColor(Qt::white));
    // The probe lies 12 px on the side towards the middle so it stays inside the image: handle 9
    // gives x 21, handle 109 gives x 97.
    QCOMPARE(At(image, handleX < 60 ? handleX + 12 : handleX - 12, 2), background);  // beside it, above the groove
    // Skipped when the probe would leave the image: 109 + 10 = 119.
    if (handleX + 10 < 118)
        QCOMPARE(At(image, handleX + 10, 8), groove);  // the groove after the handle
    if (liveTo > 3) {
        QCOMPARE(At(image, 2, 8), live);
        // The probe stays left of both the bar's end and the handle: with liveTo 60 and the handle
        // at 59 it lands on x 49.
        QCOMPARE(At(image, std::min(liveTo - 2, handleX - 10), 8), live);
    } else {
        for (int x = 0; x < 118; ++x)
            QVERIFY(At(image, x, 8) != live);
    }
    // Checked only when there is room between the bar's end and the handle: in the 50/30 row 37 <
    // 50, so x 37 must show the filled colour.
    if (liveTo + 2 < handleX - 9)
        QCOMPARE(At(image, liveTo + 2, 8), filled);  // filled up to the handle
}

void TestClassroomDialogs::sliderMouse_data()
{
    QTest::addColumn<int>("pressX");
    QTest::addColumn<int>("pressValue");
    QTest::addColumn<int>("moveX");
    QTest::addColumn<int>("moveValue");
    QTest::newRow("left stop") << 3 << 0 << 5 << 0;
    QTest::newRow("middle") << 59 << 50 << 30 << 25;
    // A press and a drag map nearly the same x differently: a press at 117 gives 88, a drag to 115
    // gives 100.
    QTest::newRow("right end") << 117 << 88 << 115 << 100;
}

void TestClassroomDialogs::sliderMouse()
{
    QFETCH(int, pressX);
    QFETCH(int, pressValue);
    QFETCH(int, moveX);
    QFETCH(int, moveValue);
    PBarSliderPlus slider;
    slider.resize(118, 19);
    slider.show();
    QVERIFY(QTest::qWaitForWindowExposed(&slider));
    QSignalSpy changed(&slider, &PBarSliderPlus::HandleChange);
    // Events go to the platform window, so the move below comes while the pressed button is still
    // recorded and counts as a drag.
    QWindow* window = slider.windowHandle();
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(pressX, 9));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.last().at(0).toInt(), pressValue);
    // The position is the press x over the 118 px width: 59 gives 0.5.
    QCOMPARE(slider.Position(), pressX / 118.0);
    QTest::mouseMove(window, QPoint(moveX, 9));
    // QTRY_COMPARE keeps processing events, because the drag's signal may arrive only after the
    // move has been delivered.
    QTRY_COMPARE(changed.count(), 2);
    QCOMPARE(changed.last().at(0).toInt(), moveValue);
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(moveX, 9));
    // Once the button is released a move must not change the value, so the count stays at 2.
    QTest::mouseMove(window, QPoint(60, 9));  // no drag after the release
    QTest::qWait(50);
    QCOMPARE(changed.count(), 2);
    if (pressX == 3) {
        // The handle sits at its left stop.
        const QImage image = slider.grab().toImage();
        QCOMPARE(At(image, 9, 8), QColor(Qt::white));
    }
}

// QTEST_MAIN creates a QApplication, which the widgets in these tests need.
QTEST_MAIN(TestClassroomDialogs)
#include "tst_classroomdialogs.moc"
