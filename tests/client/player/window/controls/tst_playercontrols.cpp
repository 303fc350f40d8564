// The player's control widgets in real windows: the full-screen bar and what it
// asks of the player window by slot name, its looks per lesson kind and state, its
// auto-hide and chat input, and the small controls it is built from (level dots,
// volume popup, play/pause mark, full-screen buttons, raise-hand button, progress
// bar with its jump-to-click slider).
#include "AudioControl.h"
#include "AudioProgressBar.h"
#include "FullScreenWid.h"
#include "HoverBtn.h"
#include "PlayPauseBtn.h"
#include "RecordingOwner.h"
#include "SliderAbsoluteSetStyle.h"
#include "TinyclassBtn.h"
#include "VideoControl.h"
#include "VideoProgressBar.h"
#include "WidgetProbe.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using probe::IconIs;
using probe::Slice;

namespace {

// These are the colours that painted pixels are compared against: the lit level dot, the unlit dot
// and the raise-hand circle.
const QColor kTeal(29, 169, 162);
const QColor kDotGrey(83, 81, 81);
const QColor kRaiseRed(255, 53, 53);

// A bar inside a window wide enough for every control, with its recording owner.
struct BarScene {
    // The owner is declared first so that it is destroyed last, after the window has deleted the
    // bar that calls into it.
    RecordingOwner owner;
    QWidget window;
    VideoControl* bar = nullptr;

    explicit BarScene(int kind)
    {
        window.resize(1591, 120);
        bar = new VideoControl(&owner, &window);
        // The bar sits 40 px down in a 120 px high window and is 77 px tall, so it lies fully
        // inside the window.
        bar->setGeometry(0, 40, 1591, 77);
        // The kind is set before the window shows, so the first layout already holds only that
        // kind's controls.
        bar->SetKind(kind);
        window.show();
    }

    // The search is by object name anywhere under the bar and gives null when no child of type T
    // has that name.
    template <typename T = QWidget>
    T* Child(const char* name) const
    {
        return bar->findChild<T*>(QLatin1String(name));
    }

    // With no name given, findChild returns the first QTimer under the bar, and these tests treat
    // that one as the auto-hide timer.
    QTimer* HideTimer() const { return bar->findChild<QTimer*>(); }
};

// Splitting on spaces with empty parts dropped makes an empty string give an empty list, as the
// rows with no emissions need, and makes doubled spaces harmless.
QStringList Names(const QString& list)
{
    return list.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

}  // namespace

class TestPlayerControls : public QObject {
    Q_OBJECT
private slots:
    // The watch is installed once for the whole run, before any test creates a widget.
    void initTestCase() { CallWatch::Install(); }
    void init();
    void cleanup();

    void bar_buttonClickCallsOwnerSlotQueued_data();
    void bar_buttonClickCallsOwnerSlotQueued();
    void bar_callToOwnerWithoutSlotIsReported();
    void bar_chatInputSendsWholeTextAndSwallowsReturn_data();
    void bar_chatInputSendsWholeTextAndSwallowsReturn();
    void bar_kindShowsItsControls_data();
    void bar_kindShowsItsControls();
    void bar_playingVolumeAndSettersChangeTheLook();
    void bar_chatToggleAndFullModeTellOwner();
    void bar_hidesThreeSecondsAfterShowUnlessInputHasFocus();
    void bar_hoveringReplyButtonStopsAutoHideAndAsksForList();
    void bar_progressBarPressReachesOwner();
    void bar_screenshot();

    void hoverBtn_swapsIconsAndKeepsFormIconWithoutIcons();
    void levelDots_lightValueByFifthOfMaximum_data();
    void levelDots_lightValueByFifthOfMaximum();
    void volumePopup_slidesToClickAndReports();
    void playPauseMark_hidesTwoSecondsAfterPlayAndStaysWhilePaused();
    void fullScreenButtons_clicksAndMirroredStates_data();
    void fullScreenButtons_clicksAndMirroredStates();
    void raiseHand_paintsFourStatesAndNothingElse_data();
    void raiseHand_paintsFourStatesAndNothingElse();
    void progressBar_clickJumpsWithLeftOrMiddleButton_data();
    void progressBar_clickJumpsWithLeftOrMiddleButton();
    void progressBar_handleShowsOnlyUnderTheMouse();
    void sliderStyle_leavesTheGivenStyleToItsOwner();
};

void TestPlayerControls::init()
{
    // Problems left over from the previous test are cleared so that each test is judged on its own
    // calls.
    CallWatch::Reset();
    // The cursor is parked far to the bottom right so that no test starts with a control under the
    // mouse, which would change hover looks or stop auto-hide.
    QCursor::setPos(1590, 990);
}

void TestPlayerControls::cleanup()
{
    // Pending queued calls are delivered first so that any failed call is recorded before the
    // check; the failure message lists every problem, one per line.
    QCoreApplication::processEvents();
    QVERIFY2(CallWatch::CallProblems().isEmpty(), qPrintable(CallWatch::CallProblems().join(QLatin1Char('\n'))));
}

// --- VideoControl -------------------------------------------------------------

void TestPlayerControls::bar_buttonClickCallsOwnerSlotQueued_data()
{
    // Each row pairs a button's object name with the text the recording owner is expected to store
    // for the slot it invokes.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("call");
    QTest::newRow("microphone") << "audioBtn"
                                << "on_audioBtn_clicked()";
    // Both microphone buttons end in the same owner slot.
    QTest::newRow("second microphone calls the first's slot") << "audioBtn2"
                                                              << "on_audioBtn_clicked()";
    QTest::newRow("volume") << "volumeBtn"
                            << "on_volumeBtn_clicked()";
    QTest::newRow("play/pause") << "controlVideoPlayBtn"
                                << "on_controlVideoPlayBtn_clicked()";
    QTest::newRow("refresh") << "refreshVideoBtn"
                             << "on_refreshVideoBtn_clicked()";
    QTest::newRow("raise hand") << "tinyclassBtn"
                                << "on_tinyclassBtn_clicked()";
    // Leaving full screen calls a two-argument owner method, with both arguments recorded as 0.
    QTest::newRow("leave full screen") << "outFullBtn"
                                       << "FullFuncByVideoControl(0,0)";
}

void TestPlayerControls::bar_buttonClickCallsOwnerSlotQueued()
{
    QFETCH(QString, button);
    QFETCH(QString, call);
    // Kind 3 shows the raise-hand button, and switching auto-hide off keeps the bar on screen
    // while it is clicked.
    BarScene scene(3);
    scene.bar->SetAutoHide(false);
    // The microphone controls show while in the audio/video room or with the
    // speaker disabled.
    scene.Child("audioWid")->show();
    // Disabling and then enabling volume leaves the volume button enabled for its row, but
    // enabling hides audioBtn2, which is why it is shown again on the next line.
    scene.bar->SetVolumeEnabled(false);
    scene.bar->SetVolumeEnabled(true);
    scene.Child("audioBtn2")->show();
    // The clicks must wait until the window is exposed, or they could land on a widget that is not
    // yet mapped.
    QVERIFY(QTest::qWaitForWindowExposed(&scene.window));

    auto* target = scene.Child<QAbstractButton>(qPrintable(button));
    QVERIFY(target);
    QVERIFY(target->isVisible());
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->rect().center());
    // Right after the click nothing is recorded, because the call runs only once the event loop
    // turns; QTRY_COMPARE then spins the loop until it arrives.
    QVERIFY2(scene.owner.calls.isEmpty(), "the call must be queued");
    QTRY_COMPARE(scene.owner.calls, QStringList{call});
}

void TestPlayerControls::bar_callToOwnerWithoutSlotIsReported()
{
    // Guards the guard: an owner without the slots makes Qt complain, which the
    // watch sees (and cleanup() would fail on).
    QObject bareOwner;
    QWidget window;
    // A plain QObject has none of the owner slots, so the bar's queued call cannot find its
    // method.
    auto* bar = new VideoControl(&bareOwner, &window);
    bar->SetKind(2);
    window.resize(1591, 80);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* button = bar->findChild<QAbstractButton*>(QStringLiteral("controlVideoPlayBtn"));
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    // Running the event loop delivers the queued call, whose failure the watch records.
    QCoreApplication::processEvents();
    const QStringList problems = CallWatch::CallProblems();
    // Exactly one complaint is expected, saying there is no such method and naming the play/pause
    // slot.
    QCOMPARE(problems.size(), 1);
    QVERIFY(problems.first().contains(QLatin1String("No such method")));
    QVERIFY(problems.first().contains(QLatin1String("on_controlVideoPlayBtn_clicked")));
    // The expected complaint is cleared here, or cleanup() would fail this test.
    CallWatch::Reset();
}

void TestPlayerControls::bar_chatInputSendsWholeTextAndSwallowsReturn_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("trigger");  // "return", "enter" (keypad) or "button"
    QTest::addColumn<bool>("sent");
    // The long text is 600 repeats of one non-Latin character followed by markup, to show that
    // neither the length nor the tags are cut or escaped on the way to the owner.
    const QString longText = QString(600, QChar(0x8BFE)) + QStringLiteral(" <b>end</b>");
    // Empty input sends nothing, whichever way the send is triggered.
    QTest::newRow("empty, Return") << QString() << "return" << false;
    QTest::newRow("empty, send button") << QString() << "button" << false;
    QTest::newRow("typed, Return") << QStringLiteral("老师好 hello") << "return" << true;
    QTest::newRow("typed, keypad Enter") << QStringLiteral("老师好") << "enter" << true;
    QTest::newRow("typed, send button") << QStringLiteral("问题 😀") << "button" << true;
    QTest::newRow("long text, whole") << longText << "return" << true;
}

void TestPlayerControls::bar_chatInputSendsWholeTextAndSwallowsReturn()
{
    QFETCH(QString, text);
    QFETCH(QString, trigger);
    QFETCH(bool, sent);
    BarScene scene(1);
    QVERIFY(QTest::qWaitForWindowExposed(&scene.window));
    auto* input = scene.Child<QLineEdit>("fullInputEdit");
    QCOMPARE(input->placeholderText(), QStringLiteral(" 请在此输入内容......"));
    QSignalSpy returnPressed(input, &QLineEdit::returnPressed);
    input->setFocus();
    // Typed as one key event carrying the text (no input method here).
    if (!text.isEmpty())
        QTest::sendKeyEvent(QTest::Click, input, Qt::Key_unknown, text, Qt::NoModifier);
    QCOMPARE(input->text(), text);

    if (trigger == QLatin1String("button")) {
        auto* send = scene.Child<QPushButton>("fullSendBtn");
        QCOMPARE(send->text(), QStringLiteral("发送"));
        QTest::mouseClick(send, Qt::LeftButton);
    } else {
        const bool keypad = trigger == QLatin1String("enter");
        // Keypad Enter arrives as Key_Enter with KeypadModifier, which the bar must handle like
        // Return.
        QTest::keyClick(input, keypad ? Qt::Key_Enter : Qt::Key_Return, keypad ? Qt::KeypadModifier : Qt::NoModifier);
        QCOMPARE(returnPressed.count(), 0);  // swallowed before the line edit sees it
    }
    QCoreApplication::processEvents();
    // A sent message is recorded as RecvFullChatMsg with the exact text, markup included.
    QCOMPARE(scene.owner.calls, sent ? QStringList{QStringLiteral("RecvFullChatMsg(%1)").arg(text)} : QStringList());
    // The text stays until the player clears it.
    QCOMPARE(input->text(), text);
    // Only ClearInput() empties the field; sending leaves the text in place.
    scene.bar->ClearInput();
    QVERIFY(input->text().isEmpty());
}

void TestPlayerControls::bar_kindShowsItsControls_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("hidden");
    // Kind 1 shows the chat input and live widgets and hides the time, progress, raise-hand,
    // camera and microphone controls.
    QTest::newRow("1 live") << 1 << "FullInputEditWid spacerItemWid liveWid"
                            << "timeWid videoProgressBar spacerItemWid_2 spacerItemWid_3 tinyclassBtn cameraBtn "
                               "audioWid audioBtn2";
    // Kind 3 differs from kind 1 only in using the second spacer and in showing the raise-hand
    // button.
    QTest::newRow("3 live with raise-hand") << 3 << "FullInputEditWid spacerItemWid_2 tinyclassBtn liveWid"
                                            << "timeWid spacerItemWid videoProgressBar spacerItemWid_3 cameraBtn "
                                               "audioWid audioBtn2";
    // Recorded lessons (2) and replays (4) share one layout: times and the progress bar, with no
    // chat or live widgets.
    QTest::newRow("2 recorded") << 2 << "timeWid spacerItemWid videoProgressBar"
                                << "FullInputEditWid spacerItemWid_2 spacerItemWid_3 liveWid audioWid audioBtn2";
    QTest::newRow("4 replay") << 4 << "timeWid spacerItemWid videoProgressBar"
                              << "FullInputEditWid spacerItemWid_2 spacerItemWid_3 liveWid audioWid audioBtn2";
    // Another kind only hides the microphone controls and keeps the rest as it was
    // (here as kind 2 left it).
    QTest::newRow("other kind") << 7 << "timeWid spacerItemWid videoProgressBar"
                                << "FullInputEditWid spacerItemWid_2 liveWid audioWid audioBtn2";
}

void TestPlayerControls::bar_kindShowsItsControls()
{
    QFETCH(int, kind);
    QFETCH(QString, shown);
    QFETCH(QString, hidden);
    // The unknown-kind row starts from a kind 2 bar so that the controls it leaves alone are in a
    // known state; every other row starts from kind 3.
    BarScene scene(kind == 7 ? 2 : 3);
    // Both microphone controls are shown first so that each row proves that SetKind hides them.
    scene.Child("audioWid")->show();
    scene.Child("audioBtn2")->show();
    scene.bar->SetKind(kind);
    // isHidden() tests the widget's own hidden flag, so the check does not depend on whether its
    // parents are visible.
    for (const QString& name : Names(shown))
        QVERIFY2(!scene.Child(qPrintable(name))->isHidden(), qPrintable(name + " should show"));
    for (const QString& name : Names(hidden))
        QVERIFY2(scene.Child(qPrintable(name))->isHidden(), qPrintable(name + " should be hidden"));
}

void TestPlayerControls::bar_playingVolumeAndSettersChangeTheLook()
{
    BarScene scene(3);
    auto* play = scene.Child<QToolButton>("controlVideoPlayBtn");
    // A new bar starts with the playing look: the stop icon and no text.
    QVERIFY(IconIs(play, Slice("video_stop.png")));
    scene.bar->SetPlaying(false);
    // Paused shows a label and the stop_on icon, and going back to playing clears the label.
    QCOMPARE(play->text(), QStringLiteral("已暂停"));
    QVERIFY(IconIs(play, Slice("stop_on.png")));
    scene.bar->SetPlaying(true);
    QCOMPARE(play->text(), QString());
    QVERIFY(IconIs(play, Slice("video_stop.png")));

    auto* volume = scene.Child<QPushButton>("volumeBtn");
    auto* secondMicrophone = scene.Child("audioBtn2");
    // Disabling volume greys out its button, swaps in the _off2 icon and shows the second
    // microphone button; enabling undoes all three.
    scene.bar->SetVolumeEnabled(false);
    QVERIFY(!volume->isEnabled());
    QVERIFY(IconIs(volume, Slice("sourd_off2.png")));
    QVERIFY(!secondMicrophone->isHidden());
    scene.bar->SetVolumeEnabled(true);
    QVERIFY(volume->isEnabled());
    QVERIFY(IconIs(volume, Slice("sourd_off.png")));
    QVERIFY(secondMicrophone->isHidden());
    // A volume of 0 shows the mute icon, and any other value tried here shows the normal one.
    scene.bar->UpdateVolumeIcon(0);
    QVERIFY(IconIs(volume, Slice("sound_mute.png")));
    scene.bar->UpdateVolumeIcon(1);
    QVERIFY(IconIs(volume, Slice("sourd_off.png")));

    scene.bar->SetCurrentTime(QStringLiteral("0:1:0"));
    scene.bar->SetTotalTime(QStringLiteral("1:2:5"));
    QCOMPARE(scene.Child<QLabel>("currentTimeLab")->text(), QStringLiteral("0:1:0"));
    QCOMPARE(scene.Child<QLabel>("totalTimeLab")->text(), QStringLiteral("1:2:5"));
    auto* slider = scene.Child<VideoProgressBar>("videoProgressBar")->Slider();
    // The range's minimum is 1, not 0, and its maximum is the length passed in.
    scene.bar->SetProgressRange(3725000);
    QCOMPARE(slider->minimum(), 1);
    QCOMPARE(slider->maximum(), 3725000);
    scene.bar->SetProgress(60000);
    QCOMPARE(slider->value(), 60000);
    QCOMPARE(scene.bar->Progress(), 60000);
    scene.bar->SetAudioLevel(80);
    QCOMPARE(scene.Child<AudioProgressBar>("audioProgressBar")->value(), 80);
    // The bar passes the state straight to its raise-hand button.
    scene.bar->SetTinyclassState(2);
    QCOMPARE(scene.Child<TinyclassBtn>("tinyclassBtn")->GetState(), 2);
    scene.bar->ShowReplyList(false);
    QVERIFY(scene.Child("replyListWid")->isHidden());
    scene.bar->ShowReplyList(true);
    QVERIFY(!scene.Child("replyListWid")->isHidden());
}

void TestPlayerControls::bar_chatToggleAndFullModeTellOwner()
{
    BarScene scene(1);
    QVERIFY(QTest::qWaitForWindowExposed(&scene.window));
    // Kind 1 has the chat toggle, and the chat starts shown, with the "on" icon.
    auto* toggle = scene.Child<QPushButton>("checkChatWidBtn");
    QVERIFY(IconIs(toggle, Slice("fullChatOnBtn.png")));

    QTest::mouseClick(toggle, Qt::LeftButton);
    // Hiding the chat tells the owner 0, flips the icon and writes a debug line that the watch
    // captures.
    QTRY_COMPARE(scene.owner.calls, QStringList{QStringLiteral("CheckFullChatWidStatus(0)")});
    QVERIFY(!scene.bar->IsChatShown());
    QVERIFY(IconIs(toggle, Slice("fullChatOffBtn.png")));
    QVERIFY(CallWatch::DebugLines().contains(QStringLiteral("UpdateChatStatus is_chat_show_:  false")));

    // Leaving full screen hides the overlay but keeps the student's choice...
    scene.owner.calls.clear();
    // Clicking again shows the chat (1); leaving full mode then tells the owner 0 but keeps
    // IsChatShown() true.
    QTest::mouseClick(toggle, Qt::LeftButton);
    scene.bar->SetFullMode(false);
    QTRY_COMPARE(scene.owner.calls, (QStringList{QStringLiteral("CheckFullChatWidStatus(1)"),
                                                 QStringLiteral("CheckFullChatWidStatus(0)")}));
    QVERIFY(scene.bar->IsChatShown());
    // ... which entering full screen restores.
    scene.owner.calls.clear();
    // Entering full mode reports the kept choice, here 1, without another click.
    scene.bar->SetFullMode(true);
    QTRY_COMPARE(scene.owner.calls, QStringList{QStringLiteral("CheckFullChatWidStatus(1)")});
}

void TestPlayerControls::bar_hidesThreeSecondsAfterShowUnlessInputHasFocus()
{
    BarScene scene(1);
    QVERIFY(QTest::qWaitForWindowExposed(&scene.window));
    // Showing the bar starts a 3000 ms single hide, and the bar then disappears within the shared
    // wait limit.
    QTimer* timer = scene.HideTimer();
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 3000);
    QTRY_VERIFY_WITH_TIMEOUT(!scene.bar->isVisible(), testsupport::kWaitLimitMs);

    // With the chat input focused the bar stays; losing the focus restarts the timer.
    scene.window.activateWindow();
    // The window must be active before the line edit can take keyboard focus.
    QVERIFY(QTest::qWaitForWindowActive(&scene.window));
    // Showing the bar again restarts the hide timer.
    scene.bar->show();
    QVERIFY(timer->isActive());
    auto* input = scene.Child<QLineEdit>("fullInputEdit");
    QTest::mouseClick(input, Qt::LeftButton);
    QTRY_VERIFY(input->hasFocus());
    // Focus in the chat input stops the timer.
    QVERIFY(!timer->isActive());
    // While the input has focus, neither StartAutoHide() nor hiding and showing again restarts the
    // timer.
    scene.bar->StartAutoHide();
    scene.bar->hide();
    scene.bar->show();
    QVERIFY(!timer->isActive());
    input->clearFocus();
    // Losing focus restarts the timer with the full 3000 ms.
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 3000);

    // Switched off, nothing hides it; a pending hide is dropped.
    scene.bar->SetAutoHide(false);
    QVERIFY(!timer->isActive());
    // StartAutoHide() does nothing while auto-hide is switched off.
    scene.bar->StartAutoHide();
    QVERIFY(!timer->isActive());
}

void TestPlayerControls::bar_hoveringReplyButtonStopsAutoHideAndAsksForList()
{
    // Kind 4, the replay, is the kind with the reply-list button.
    BarScene scene(4);
    QVERIFY(QTest::qWaitForWindowExposed(&scene.window));
    QVERIFY(scene.HideTimer()->isActive());
    auto* replyButton = scene.Child("replyListBtn");
    auto* timeWid = scene.Child("timeWid");
    // The expected point is the right end of the three time labels: timeWid's x plus the widths of
    // both times and the separator, at timeWid's y.
    const QPoint expected(scene.Child("separatorLab")->width() + scene.Child("totalTimeLab")->width() +
                              scene.Child("currentTimeLab")->width() + timeWid->x(),
                          timeWid->y());

    // Hovering the reply button sends that point to RecvReplyListSignal and switches auto-hide
    // off, which also stops the pending hide.
    QTest::mouseMove(replyButton, replyButton->rect().center());
    QTRY_COMPARE(scene.owner.calls,
                 QStringList{QStringLiteral("RecvReplyListSignal(%1,%2)").arg(expected.x()).arg(expected.y())});
    QVERIFY(!scene.bar->IsAutoHide());
    QVERIFY(!scene.HideTimer()->isActive());
    // Leaving the bar does not hide it until the player switches auto-hide on again.
    QTest::mouseMove(&scene.window, QPoint(5, 5));
    // Moving to the window's corner takes the mouse off the bar, yet the timer stays stopped.
    QTRY_VERIFY(!scene.bar->underMouse());
    QVERIFY(!scene.HideTimer()->isActive());
    // Both switching auto-hide back on and starting it are needed before the timer runs again.
    scene.bar->SetAutoHide(true);
    scene.bar->StartAutoHide();
    QVERIFY(scene.HideTimer()->isActive());
}

void TestPlayerControls::bar_progressBarPressReachesOwner()
{
    BarScene scene(2);
    scene.bar->SetAutoHide(false);
    QVERIFY(QTest::qWaitForWindowExposed(&scene.window));
    // With a range of 1 to 1000, a click in the middle should give about 500; the 20-step
    // tolerance allows for the handle width and the style's margins.
    scene.bar->SetProgressRange(1000);
    auto* slider = scene.Child<VideoProgressBar>("videoProgressBar")->Slider();
    QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, QPoint(slider->width() / 2, slider->height() / 2));
    QTRY_COMPARE(scene.owner.calls.size(), 1);
    QVERIFY(scene.owner.calls.first().startsWith(QLatin1String("RecvBarValueChange(")));
    // The value is parsed out of the recorded call: "RecvBarValueChange(503)" gives "503)" after
    // the bracket, and dropping the last character leaves 503.
    const int value = scene.owner.calls.first().section(QLatin1Char('('), 1).chopped(1).toInt();
    QVERIFY2(qAbs(value - 500) <= 20, qPrintable(scene.owner.calls.first()));
    // The slider keeps the same value it reported to the owner.
    QCOMPARE(slider->value(), value);
}

void TestPlayerControls::bar_screenshot()
{
    // One screenshot is saved per kind, named after it.
    for (int kind : {3, 4}) {
        BarScene scene(kind);
        scene.bar->SetAutoHide(false);
        // Kind 3 is shot with the microphone controls and the raise-hand button in state 2; kind 4
        // as a paused replay at 1200000 ms, or 20 minutes, of a 1:2:5 lesson.
        if (kind == 3) {
            scene.Child("audioWid")->show();
            scene.bar->SetTinyclassState(2);
        } else {
            scene.bar->SetProgressRange(3725000);
            scene.bar->SetProgress(1200000);
            scene.bar->SetCurrentTime(QStringLiteral("0:20:0"));
            scene.bar->SetTotalTime(QStringLiteral("1:2:5"));
            scene.bar->SetPlaying(false);
        }
        QVERIFY(QTest::qWaitForWindowExposed(&scene.window));
        probe::SaveShot(scene.bar, QStringLiteral("videocontrol_kind%1").arg(kind));
    }
}

// --- small controls -----------------------------------------------------------

void TestPlayerControls::hoverBtn_swapsIconsAndKeepsFormIconWithoutIcons()
{
    QWidget window;
    window.resize(200, 60);
    auto* withIcons = new HoverBtn(&window);
    withIcons->setGeometry(10, 10, 40, 40);
    // The first icon is the hover look and the second the resting look, both drawn at 32×32.
    withIcons->SetIcons(Slice("video_refresh_on.png"), Slice("video_refresh_off.png"), QSize(32, 32));
    auto* formIconOnly = new HoverBtn(&window);
    formIconOnly->setGeometry(100, 10, 40, 40);
    // This button gets only an icon set directly, as a form would set it, with no hover pair.
    formIconOnly->setIcon(QIcon(QStringLiteral(":/VideoPlayer/Resources/slices/check_device_off.png")));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(withIcons->iconSize(), QSize(32, 32));
    QVERIFY(IconIs(withIcons, Slice("video_refresh_off.png")));

    // Hovering the first button swaps in its hover icon, and moving onto the other button restores
    // its resting icon.
    QTest::mouseMove(withIcons, QPoint(20, 20));
    QTRY_VERIFY(IconIs(withIcons, Slice("video_refresh_on.png")));
    QTest::mouseMove(formIconOnly, QPoint(20, 20));
    QTRY_VERIFY(IconIs(withIcons, Slice("video_refresh_off.png")));
    // Moving to empty space checks that the button without a pair still shows the icon it was
    // given.
    QTest::mouseMove(&window, QPoint(70, 55));
    QTRY_VERIFY(!formIconOnly->underMouse());
    QVERIFY(IconIs(formIconOnly, QStringLiteral(":/VideoPlayer/Resources/slices/check_device_off.png")));
}

void TestPlayerControls::levelDots_lightValueByFifthOfMaximum_data()
{
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("lit");
    // Each dot stands for an integer fifth of the maximum: 50 of 100 lights 50/20 = 2 dots, 19
    // lights none, 7 of 10 lights 7/2 = 3, and a maximum of 4 has a fifth of 0, so no dot lights.
    QTest::newRow("form value 50 of 100") << 100 << 50 << 2;
    QTest::newRow("full") << 100 << 100 << 5;
    QTest::newRow("silent") << 100 << 0 << 0;
    QTest::newRow("just below one dot") << 100 << 19 << 0;
    QTest::newRow("exactly one dot") << 100 << 20 << 1;
    QTest::newRow("maximum 10, value 7") << 10 << 7 << 3;
    QTest::newRow("maximum below five lights none") << 4 << 4 << 0;
}

void TestPlayerControls::levelDots_lightValueByFifthOfMaximum()
{
    QFETCH(int, maximum);
    QFETCH(int, value);
    QFETCH(int, lit);
    AudioProgressBar bar;
    // At 55×6 px the dots start at x = 5 and are spaced every 10 px; the check reads each dot's
    // centre at x + 2 on row 2.
    bar.resize(55, 6);
    bar.setRange(0, maximum);
    bar.setValue(value);
    QCOMPARE(bar.LitDots(), lit);
    const QImage image = probe::Paint(&bar);
    for (int dot = 0; dot < 5; ++dot) {
        const QRgb centre = image.pixel(5 + dot * 10 + 2, 2);
        QVERIFY2(probe::Near(centre, dot < lit ? kTeal : kDotGrey), qPrintable(QString::number(dot)));
    }
    // x = 11 lies in the gap after the first dot, which must stay fully transparent.
    QCOMPARE(qAlpha(image.pixel(11, 2)), 0);  // between the dots nothing is drawn
}

void TestPlayerControls::volumePopup_slidesToClickAndReports()
{
    QWidget window;
    window.resize(300, 200);
    window.show();
    auto* popup = new AudioControl(&window);
    // The volume control is a popup window, so it closes like a menu when focus leaves it.
    QVERIFY(popup->windowFlags().testFlag(Qt::Popup));
    QSignalSpy values(popup, &AudioControl::ValueChange);
    QSignalSpy config(popup, &AudioControl::EmitConfigClicked);
    QSignalSpy hidden(popup, &AudioControl::HideSignal);
    // SetValue emits ValueChange once, carrying the new value.
    popup->SetValue(30);
    QCOMPARE(values.count(), 1);
    QCOMPARE(values.last().first().toInt(), 30);
    popup->move(window.mapToGlobal(QPoint(20, 20)));
    popup->show();
    QVERIFY(QTest::qWaitForWindowExposed(popup));
    probe::SaveShot(popup, QStringLiteral("audiocontrol"));

    auto* slider = popup->findChild<QSlider*>(QStringLiteral("volumeControl"));
    QCOMPARE(slider->minimum(), 0);
    QCOMPARE(slider->maximum(), 100);
    // A click at 4/5 of the width jumps straight to about 80 rather than paging, and the reported
    // value matches the slider's.
    QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, QPoint(slider->width() * 4 / 5, slider->height() / 2));
    QVERIFY2(qAbs(slider->value() - 80) <= 6, qPrintable(QString::number(slider->value())));
    QCOMPARE(values.last().first().toInt(), slider->value());

    // The settings button emits EmitConfigClicked, and hiding the popup emits HideSignal.
    QTest::mouseClick(popup->findChild<QPushButton*>(QStringLiteral("settingBtn")), Qt::LeftButton);
    QCOMPARE(config.count(), 1);
    popup->hide();
    QCOMPARE(hidden.count(), 1);
}

void TestPlayerControls::playPauseMark_hidesTwoSecondsAfterPlayAndStaysWhilePaused()
{
    QWidget window;
    window.resize(300, 200);
    window.show();
    // The QPointer turns null if the mark is deleted elsewhere, so the delete at the end stays
    // harmless.
    QPointer<PlayPauseBtn> mark = new PlayPauseBtn(&window);
    // Even with a parent, the mark is its own frameless 88×88 window, and its 2000 ms hide timer
    // already runs from construction.
    QVERIFY(mark->isWindow());
    QVERIFY(mark->windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(mark->size(), QSize(88, 88));
    QTimer* timer = mark->findChild<QTimer*>();
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 2000);

    // Pausing stops the timer, and showing the paused mark does not restart it.
    mark->SetPlaying(false);
    QVERIFY(!timer->isActive());
    mark->show();
    QVERIFY(QTest::qWaitForWindowExposed(mark));
    const QImage paused = probe::Grab(mark);
    QVERIFY(!timer->isActive());

    // Playing again restarts the 2000 ms timer, after which the mark hides itself.
    mark->SetPlaying(true);
    mark->update();
    QVERIFY(timer->isActive());
    const QImage playing = probe::Grab(mark);
    // Pause bars at x 31-39 are white, the play triangle leaves that column dark.
    QVERIFY(probe::Near(paused.pixel(35, 44), Qt::white, 40));
    // The playing image is also checked at the triangle's centre (44,44), which is white there and
    // dark in the paused image.
    QVERIFY(!probe::Near(playing.pixel(33, 30), Qt::white, 40));
    QVERIFY(probe::Near(playing.pixel(44, 44), Qt::white, 40));
    QVERIFY(!probe::Near(paused.pixel(44, 44), Qt::white, 40));
    QTRY_VERIFY_WITH_TIMEOUT(!mark->isVisible(), testsupport::kWaitLimitMs);
    // The mark is deleted explicitly while the window it was created with still exists.
    delete mark.data();
}

void TestPlayerControls::fullScreenButtons_clicksAndMirroredStates_data()
{
    // steps: "s" full-screen click, "w" full-window click, "S1"/"S0" and "W1"/"W0"
    // SetFullState for full screen / full window on or off.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<bool>("fullScreen");
    QTest::addColumn<bool>("fullWindow");
    QTest::addColumn<QString>("emissions");  // "is_full:type" per emission
    // A click emits FullScreen(is_full, type), with type 0 for full screen and 1 for full window;
    // a second click on the same button turns it off.
    QTest::newRow("full screen on") << "s" << true << false << "1:0";
    QTest::newRow("full screen on and off") << "s s" << false << false << "1:0 0:0";
    QTest::newRow("full window on") << "w" << false << true << "1:1";
    // The two modes exclude each other: the later click wins, and only its emission appears.
    QTest::newRow("full window, then full screen") << "w s" << true << false << "1:1 1:0";
    QTest::newRow("full screen, then full window") << "s w" << false << true << "1:0 1:1";
    // SetFullState only mirrors a state into the buttons and emits nothing.
    QTest::newRow("mirrored full screen") << "S1" << true << false << "";
    QTest::newRow("mirrored full window replaces full screen") << "S1 W1" << false << true << "";
    QTest::newRow("mirrored full window off") << "W1 W0" << false << false << "";
    // Switching full screen off leaves an active full window alone.
    QTest::newRow("mirrored full screen off keeps full window") << "W1 S0" << false << true << "";
}

void TestPlayerControls::fullScreenButtons_clicksAndMirroredStates()
{
    QFETCH(QString, steps);
    QFETCH(bool, fullScreen);
    QFETCH(bool, fullWindow);
    QFETCH(QString, emissions);
    QWidget window;
    window.resize(200, 60);
    auto* buttons = new FullScreenWid(&window);
    QCOMPARE(buttons->objectName(), QStringLiteral("fullScreenWid"));
    auto* screenBtn = buttons->findChild<QPushButton*>(QStringLiteral("full_screen_btn"));
    auto* windowBtn = buttons->findChild<QPushButton*>(QStringLiteral("full_window_btn"));
    QVERIFY(windowBtn->isHidden());
    windowBtn->show();  // hidden in the form; shown here to be clicked
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy emitted(buttons, &FullScreenWid::FullScreen);

    for (const QString& step : Names(steps)) {
        if (step == QLatin1String("s"))
            QTest::mouseClick(screenBtn, Qt::LeftButton);
        else if (step == QLatin1String("w"))
            QTest::mouseClick(windowBtn, Qt::LeftButton);
        else
            buttons->SetFullState(step.at(1) == QLatin1Char('1'), step.at(0) == QLatin1Char('S')
                                                                      ? mv::info::FullType::FullScreen
                                                                      : mv::info::FullType::FullWindow);
    }
    QStringList seen;
    // Each emission is formatted as "flag:type", with the bool argument arriving as 1 or 0.
    for (const QList<QVariant>& args : emitted)
        seen << QStringLiteral("%1:%2")
                    .arg(args.at(0).toBool())
                    .arg(static_cast<int>(args.at(1).value<mv::info::FullType>()));
    QCOMPARE(seen, Names(emissions));
    QCOMPARE(buttons->IsFullScreen(), fullScreen);
    QCOMPARE(buttons->IsFullWindow(), fullWindow);
    QVERIFY(IconIs(screenBtn, Slice(fullScreen ? "full_screen_on.png" : "full_screen_off.png")));
    QVERIFY(IconIs(windowBtn, Slice(fullWindow ? "full_window_on.png" : "full_window_off.png")));
    // The full-window icon is drawn at 46 px when on and 32 px when off.
    QCOMPARE(windowBtn->iconSize(), fullWindow ? QSize(46, 46) : QSize(32, 32));
    // Rows that touch the full-window state expect the widget to be 35 px wide.
    if (steps.contains(QLatin1Char('w')) || steps.contains(QLatin1Char('W')))
        QCOMPARE(buttons->width(), 35);
}

void TestPlayerControls::raiseHand_paintsFourStatesAndNothingElse_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QColor>("circle");    // invalid: nothing painted
    QTest::addColumn<QString>("content");  // "hand", "text" or ""
    // States 0 to 3 draw a circle: 0 is a grey circle with a light grey hand, 1 a red circle with
    // a white hand, and 2 and 3 a red circle with white text.
    QTest::newRow("0 off") << 0 << QColor(70, 70, 70) << "hand";
    QTest::newRow("1 idle") << 1 << kRaiseRed << "hand";
    QTest::newRow("2 requesting") << 2 << kRaiseRed << "text";
    QTest::newRow("3 in the room") << 3 << kRaiseRed << "text";
    // Any other state, above or below that range, paints nothing at all.
    QTest::newRow("4 unknown") << 4 << QColor() << "";
    QTest::newRow("-1 unknown") << -1 << QColor() << "";
}

void TestPlayerControls::raiseHand_paintsFourStatesAndNothingElse()
{
    QFETCH(int, state);
    QFETCH(QColor, circle);
    QFETCH(QString, content);
    TinyclassBtn button;
    // A new button starts in state 1.
    QCOMPARE(button.GetState(), 1);
    button.setFixedSize(52, 52);
    button.SetState(state);
    const QImage image = probe::Paint(&button);
    if (!circle.isValid()) {
        for (const QPoint& p : {QPoint(26, 26), QPoint(6, 26), QPoint(26, 6)})
            QCOMPARE(qAlpha(image.pixel(p)), 0);
        return;
    }
    // (6,26) lies just inside the circle's left edge, while (1,1) in the corner lies outside it.
    QVERIFY(probe::Near(image.pixel(6, 26), circle));
    QCOMPARE(qAlpha(image.pixel(1, 1)), 0);  // outside the circle
    // These boxes are where the hand and the text line are expected on the 52×52 button.
    const QRect hand(12, 11, 23, 29);
    const QRect text(5, 17, 44, 16);
    const QColor handColour = state == 0 ? QColor(170, 170, 170) : QColor(Qt::white);
    if (content == QLatin1String("hand")) {
        QVERIFY(probe::HasColour(image, handColour, hand, 10));
    } else {
        QVERIFY(probe::HasColour(image, Qt::white, text, 30));
        // The text must end above y = 34, so nothing white appears in the strip below it.
        QVERIFY(!probe::HasColour(image, Qt::white, QRect(12, 34, 23, 6), 30));  // below the text line
    }
    probe::SaveShot(&button, QStringLiteral("tinyclassbtn_%1").arg(state));
}

void TestPlayerControls::progressBar_clickJumpsWithLeftOrMiddleButton_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("jumps");
    // Left and middle presses jump to the click point, as set by the slider style's absolute-set
    // buttons; a right press does not.
    QTest::newRow("left") << int(Qt::LeftButton) << true;
    QTest::newRow("middle") << int(Qt::MiddleButton) << true;
    QTest::newRow("right") << int(Qt::RightButton) << false;
}

void TestPlayerControls::progressBar_clickJumpsWithLeftOrMiddleButton()
{
    QFETCH(int, button);
    QFETCH(bool, jumps);
    QWidget window;
    window.resize(420, 40);
    auto* bar = new VideoProgressBar(&window);
    bar->setGeometry(10, 10, 400, 10);
    bar->SetRange(0, 100);
    bar->SetValue(10);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy changes(bar, &VideoProgressBar::BarValueChange);
    QSignalSpy pressValue(bar, &VideoProgressBar::BarPressValueChagne);
    QSignalSpy moveValue(bar, &VideoProgressBar::BarMoveValueChange);
    QSlider* slider = bar->Slider();
    const Qt::MouseButton mouse = static_cast<Qt::MouseButton>(button);
    // A press at 3/4 of the width should give about 75 within 4 steps, and report it once through
    // BarValueChange.
    QTest::mousePress(slider, mouse, Qt::NoModifier, QPoint(slider->width() * 3 / 4, slider->height() / 2));
    if (jumps) {
        QVERIFY2(qAbs(slider->value() - 75) <= 4, qPrintable(QString::number(slider->value())));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.first().first().toInt(), slider->value());
        // Dragging on reports continuously (QTest moves the mouse without buttons).
        QMouseEvent drag(QEvent::MouseMove, QPointF(slider->width() / 4, slider->height() / 2),
                         slider->mapToGlobal(QPoint(slider->width() / 4, slider->height() / 2)), Qt::NoButton, mouse,
                         Qt::NoModifier);
        // The hand-built move carries the pressed button, so the slider treats it as a drag and
        // reports about 25.
        QApplication::sendEvent(slider, &drag);
        QCOMPARE(changes.count(), 2);
        QVERIFY2(qAbs(changes.last().first().toInt() - 25) <= 4,
                 qPrintable(QString::number(changes.last().first().toInt())));
    } else {
        QCOMPARE(changes.count(), 0);
        QVERIFY(slider->value() != 75);
    }
    QTest::mouseRelease(slider, mouse, Qt::NoModifier, QPoint(slider->width() / 4, slider->height() / 2));
    // Neither BarPressValueChagne nor BarMoveValueChange fires during the press, drag and release.
    QCOMPARE(pressValue.count(), 0);
    QCOMPARE(moveValue.count(), 0);
}

void TestPlayerControls::progressBar_handleShowsOnlyUnderTheMouse()
{
    QWidget window;
    window.resize(420, 60);
    auto* bar = new VideoProgressBar(&window);
    bar->setGeometry(10, 20, 400, 10);
    bar->SetRange(0, 100);
    bar->SetValue(50);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSlider* slider = bar->Slider();
    // The groove is 2 px high in the middle of the 10 px bar; only the handle
    // (5 px beyond the groove above and below) reaches the top rows.
    const auto handleShows = [slider] {
        const QImage image = probe::Grab(slider);
        const QRect topRows(0, 0, image.width(), 2);
        return probe::HasColour(image, QColor(243, 151, 0), topRows, 30) ||
               probe::HasColour(image, QColor(243, 200, 0), topRows, 30);
    };
    probe::SaveShot(&window, QStringLiteral("progressbar_rest"));
    QVERIFY(!handleShows());
    // Hovering the slider shows the handle, and moving to the window's corner hides it again.
    QTest::mouseMove(slider, QPoint(100, 5));
    QTRY_VERIFY(handleShows());
    probe::SaveShot(&window, QStringLiteral("progressbar_hover"));
    QTest::mouseMove(&window, QPoint(5, 55));
    QTRY_VERIFY(!handleShows());
}

void TestPlayerControls::sliderStyle_leavesTheGivenStyleToItsOwner()
{
    // The QPointer turns null if the application's style is deleted, which the check after the
    // block relies on.
    QPointer<QStyle> appStyle = QApplication::style();
    {
        QSlider slider(Qt::Horizontal);
        // The proxy wraps the slider's current style and is parented to the slider, so it is
        // destroyed with the slider at the end of the block.
        auto* style = new SliderAbsoluteSetStyle(slider.style());
        style->setParent(&slider);
        slider.setStyle(style);
        // Only the absolute-set hint is changed, to left and middle; other hints such as page-set
        // still give the wrapped style's answer.
        QCOMPARE(slider.style()->styleHint(QStyle::SH_Slider_AbsoluteSetButtons, nullptr, &slider),
                 int(Qt::LeftButton | Qt::MiddleButton));
        QCOMPARE(style->styleHint(QStyle::SH_Slider_PageSetButtons),
                 appStyle->styleHint(QStyle::SH_Slider_PageSetButtons));
    }
    // The slider and its proxy are gone; the application's style is not.
    QVERIFY(!appStyle.isNull());
    QCOMPARE(QApplication::style(), appStyle.data());
    // A new slider painting into a non-null image shows that the application's style still works
    // after the proxy is gone.
    QSlider after(Qt::Horizontal);
    after.resize(100, 20);
    QVERIFY(!probe::Grab(&after).isNull());
}

// QTEST_MAIN makes the QApplication and runs every private slot, so the bar tests get real
// windows, focus and mouse events.
QTEST_MAIN(TestPlayerControls)
#include "tst_playercontrols.moc"
