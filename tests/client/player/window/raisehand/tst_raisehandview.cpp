// What the player window shows of its raise-hand session: the hand's look on both
// raise-hand buttons, the session's hints in the video's lower corner, the
// microphone hint above the bar, and the room strips gone once the room is left.
#include "RaiseHandSession.h"
#include "RaiseHandView.h"
#include "RecordingOwner.h"
#include "RoomViewStrip.h"
#include "TinyclassAudioHint.h"
#include "TinyclassBtn.h"
#include "TinyclassHintDlg.h"
#include "VideoControl.h"
#include "VideoPlayerForm.h"

#include <QLabel>
#include <QtTest>

namespace {

// The window's form with a session without an audio/video object.
struct Scene {
    // SetupUi must run first, since the bar, the strip and the view all take the form's widgets.
    // The window has a fixed size and is shown before the view is made.
    // micHintSitsAboveTheBarUntilTheRoomIsLeft later checks that leaving the room keeps this 1049
    // by 584 size.
    Scene()
    {
        form.SetupUi(&window);
        bar = new VideoControl(&owner, &window);
        window.resize(1049, 584);
        window.show();
        bar->hide();  // as in the window outside full screen
        views = std::make_unique<RoomViewStrip>(form.tinyclassWid2, form.tinyclassWid, form.tinyclassFullScreenWid2,
                                                form.tinyclassFullScreenWid);
        // The session has no audio/video object. Its send callback keeps raw texts, so tests only
        // count what went out.
        session = std::make_unique<RaiseHandSession>(nullptr, views.get(),
                                                     [this](const std::string& text) { sent.push_back(text); });
        view = std::make_unique<RaiseHandView>(session.get(), form, bar, &window);
    }

    // The view's notices are found as children of the window. These lookups return null if none
    // has been made, and the tests dereference them.
    TinyclassHintDlg* Hint() const { return window.findChild<TinyclassHintDlg*>(); }
    TinyclassAudioHint* MicHint() const { return window.findChild<TinyclassAudioHint*>(); }
    // The bar's copy of the raise-hand button. The form's tinyclassBtn is the other one.
    TinyclassBtn* BarButton() const { return bar->findChild<TinyclassBtn*>(); }

    // Members are destroyed in reverse order. The view, the session and the strip go first, before
    // the form's widgets they point into. The window is destroyed after them, together with the
    // bar and the hints.
    RecordingOwner owner;
    QWidget window;
    VideoPlayerForm form;
    VideoControl* bar = nullptr;
    std::vector<std::string> sent;
    std::unique_ptr<RoomViewStrip> views;
    std::unique_ptr<RaiseHandSession> session;
    std::unique_ptr<RaiseHandView> view;
};

}  // namespace

class TestRaiseHandView : public QObject {
    Q_OBJECT
private slots:
    void handStateShowsOnBothButtons();
    void hintsSitInTheVideoCorner_data();
    void hintsSitInTheVideoCorner();
    void micHintSitsAboveTheBarUntilTheRoomIsLeft();
    void newLessonStartsWithoutHints();
};

void TestRaiseHandView::handStateShowsOnBothButtons()
{
    Scene scene;
    scene.session->Click(true, true);
    QCOMPARE(scene.form.tinyclassBtn->GetState(), int(raisehand::Requesting));
    QCOMPARE(scene.BarButton()->GetState(), int(raisehand::Requesting));

    // A second click on Requesting withdraws. Both buttons follow each state, and two messages
    // (request, cancel) were sent.
    scene.session->Click(true, true);  // withdrawn
    QCOMPARE(scene.form.tinyclassBtn->GetState(), int(raisehand::Idle));
    QCOMPARE(scene.BarButton()->GetState(), int(raisehand::Idle));
    QCOMPARE(scene.sent.size(), size_t(2));
}

void TestRaiseHandView::hintsSitInTheVideoCorner_data()
{
    QTest::addColumn<int>("rightMargin");

    QTest::newRow("in the corner") << 0;
    QTest::newRow("off the right edge") << 10;
}

void TestRaiseHandView::hintsSitInTheVideoCorner()
{
    QFETCH(int, rightMargin);

    Scene scene;
    emit scene.session->Hint(QStringLiteral("进入房间成功"), rightMargin);
    TinyclassHintDlg* hint = scene.Hint();
    QVERIFY(hint->isVisible());
    QCOMPARE(hint->findChild<QLabel*>(QStringLiteral("hintMsgLab"))->text(), QStringLiteral("进入房间成功"));
    const QWidget* video = scene.form.videoContentWid;
    // The notice sits at the bottom-right of videoContentWid, moved left by the margin. With
    // margin 10, its right edge is 10 px inside the video's right edge, and its bottom touches the
    // video's bottom.
    QCOMPARE(hint->pos(), QPoint(video->width() - hint->width() - rightMargin, video->height() - hint->height()));
}

void TestRaiseHandView::micHintSitsAboveTheBarUntilTheRoomIsLeft()
{
    Scene scene;
    scene.form.tinyclassWid->show();
    scene.form.tinyclassFullScreenWid->show();
    scene.view->ShowMicHint();
    TinyclassAudioHint* hint = scene.MicHint();
    QVERIFY(hint->isVisible());
    // The full-screen bar is hidden: the hint sits above the window's bar.
    const QWidget* video = scene.form.videoWid;
    // Centred horizontally in videoWid and 10 px above the window's bottom bar. It uses
    // videoBottomWid's height because the full-screen bar is hidden.
    QCOMPARE(hint->pos(), QPoint(video->width() / 2 - hint->width() / 2,
                                 video->height() - 10 - hint->height() - scene.form.videoBottomWid->height()));

    // Over the full-screen bar while it shows.
    scene.bar->show();
    // Showing the bar does not move the hint by itself in this test; PlaceMicHint recomputes the
    // spot from whichever bar is visible.
    scene.view->PlaceMicHint();
    QCOMPARE(hint->pos(), QPoint(video->width() / 2 - hint->width() / 2,
                                 video->height() - 10 - hint->height() - scene.bar->height()));

    // RoomLeft hides the microphone hint and both room strips without resizing the window.
    emit scene.session->RoomLeft();
    QVERIFY(!hint->isVisible());
    QVERIFY(!scene.form.tinyclassWid->isVisible());
    QVERIFY(!scene.form.tinyclassFullScreenWid->isVisible());
    QCOMPARE(scene.window.size(), QSize(1049, 584));
}

void TestRaiseHandView::newLessonStartsWithoutHints()
{
    Scene scene;
    emit scene.session->Hint(QStringLiteral("连麦超时, 请稍后重试"), 10);
    scene.view->ShowMicHint();
    // HideHints hides both the notice and the microphone hint, whatever shows them.
    scene.view->HideHints();
    QVERIFY(!scene.Hint()->isVisible());
    QVERIFY(!scene.MicHint()->isVisible());
}

QTEST_MAIN(TestRaiseHandView)
#include "tst_raisehandview.moc"
