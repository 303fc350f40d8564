/*
 * Switches the player window among normal, full-window and full-screen layouts by showing and
 * hiding the form's widgets and the floating bars. Apply records full_ and type_, which
 * ShowOverlay and the event filter read later. The filter sits on the window and on the video
 * content and, while full, reacts to each resize or move: it refits the bars only for full screen
 * and repositions the overlay only while it is visible. The overlay is fetched through its
 * function at each use, because the widget may be replaced. ShowOnButton and FollowVideoRequest
 * update the full-screen button and the video's double-click request directly.
 */
#include "FullScreenController.h"

#include "CustomWheelListWidget.h"
#include "FullScreenWid.h"
#include "TransparentChatWid.h"
#include "VideoControl.h"
#include "VideoPlayerForm.h"
#include "VideoSubTop.h"
#include "VideoWidget.h"

#include <QEvent>

FullScreenController::FullScreenController(const Parts& parts, QObject* parent) : QObject(parent), parts_(parts)
{
    parts_.window->installEventFilter(this);
    parts_.videoContent->installEventFilter(this);
}

void FullScreenController::Apply(bool full, mv::info::FullType type, bool live)
{
    full_ = full;
    type_ = type;
    parts_.bar->SetFullMode(full);
    // The video's next double click asks for the opposite state: entering full asks for false,
    // leaving asks for true.
    parts_.video->SetFullRequest(!full, mv::info::FullType::FullScreen);
    if (full && type == mv::info::FullType::FullWindow) {
        parts_.chat->hide();
        parts_.videoTop->show();
        parts_.videoBottom->show();
        parts_.videoMinClose->show();
        parts_.top->hide();
        parts_.bar->hide();
        parts_.window->showMaximized();
    } else if (full) {
        parts_.chat->hide();
        parts_.videoTop->hide();
        parts_.videoBottom->hide();
        parts_.window->showNormal();
        parts_.window->showFullScreen();
        // The bars are placed at the geometry the window has now; the later Resize and Move events
        // caught by the event filter refit them once full screen has settled.
        PlaceBars();
        parts_.bar->StartAutoHide();
    } else {
        parts_.chat->setVisible(live);
        parts_.videoMinClose->setVisible(!live);
        parts_.videoTop->show();
        parts_.videoBottom->show();
        parts_.bar->hide();
        parts_.overlay()->hide();
        parts_.top->hide();
        parts_.window->showNormal();
        parts_.chatList->scrollToBottom();
    }
    // Both full modes, full window included, have the overlay follow the bottom.
    if (full)
        parts_.overlay()->FollowBottom();
}

void FullScreenController::PlaceBars()
{
    FitBars();
    parts_.bar->show();
    parts_.bar->raise();
    parts_.top->show();
    parts_.top->raise();
}

void FullScreenController::FitBars()
{
    QWidget* window = parts_.window;
    // Worked example: a 1920×1080 window with a 60 px bar puts the bar at y = 1020, 1920 wide, and
    // the top bar at y = 0.
    parts_.bar->setGeometry(0, window->height() - parts_.bar->height(), window->width(), parts_.bar->height());
    parts_.top->setGeometry(0, 0, window->width(), parts_.top->height());
}

void FullScreenController::ShowOverlay(bool show)
{
    // A call still on its way when full screen ended shows nothing.
    if (!show || !full_) {
        parts_.overlay()->hide();
        return;
    }
    PlaceOverlay();
    parts_.overlay()->show();
    parts_.overlay()->raise();
}

namespace {

FullScreenController::Parts FormParts(const VideoPlayerForm& form, QWidget* window, VideoControl* bar, VideoSubTop* top,
                                      std::function<TransparentChatWid*()> overlay)
{
    FullScreenController::Parts parts;
    parts.window = window;
    parts.chat = form.chatWid;
    parts.videoTop = form.videoTopWid;
    parts.videoBottom = form.videoBottomWid;
    parts.videoMinClose = form.videoMinCloseWid;
    parts.videoContent = form.videoContentWid;
    parts.chatList = form.chatListWid;
    parts.video = form.videoWidget;
    parts.bar = bar;
    parts.top = top;
    parts.overlay = std::move(overlay);
    parts.button = form.fullScreenWid;
    return parts;
}

}  // namespace

// Gathers the form's widgets into a Parts and delegates to the Parts constructor, which installs
// the event filters.
FullScreenController::FullScreenController(const VideoPlayerForm& form, QWidget* window, VideoControl* bar,
                                           VideoSubTop* top, std::function<TransparentChatWid*()> overlay,
                                           QObject* parent)
    : FullScreenController(FormParts(form, window, bar, top, std::move(overlay)), parent)
{
}

void FullScreenController::ShowOnButton(mv::info::FullType type, bool fullWindowOff)
{
    if (!parts_.button)
        return;
    // The state is mirrored from full_ as it is now, under the given type; with fullWindowOff, the
    // full-window state is cleared afterwards even when type was FullWindow.
    parts_.button->SetFullState(full_, type);
    if (fullWindowOff)
        parts_.button->SetFullState(false, mv::info::FullType::FullWindow);
}

void FullScreenController::FollowVideoRequest(bool full, mv::info::FullType type)
{
    ShowOnButton(type, true);
    parts_.video->SetFullRequest(!full, type);
}

void FullScreenController::HideFloating()
{
    parts_.bar->hide();
    parts_.overlay()->hide();
    parts_.top->hide();
}

void FullScreenController::PlaceOverlay()
{
    // The overlay is a window of its own, placed above the full-screen bar, from the
    // video's bottom as laid out now: the window's own top bar, hidden in full
    // screen, takes no room above the video.
    QWidget* content = parts_.videoContent;
    const int bottom = content->mapTo(parts_.window, QPoint(0, content->height())).y();
    // Worked example: a content bottom at 1080, a 200 px overlay and a 60 px bar give y = 1080 −
    // 200 − 60 − 30 = 790 in window coordinates.
    const int y = bottom - parts_.overlay()->height() - parts_.bar->height() - 30;
    // The overlay is a top-level window, so the point is converted to screen coordinates.
    parts_.overlay()->move(parts_.window->mapToGlobal(QPoint(0, y)));
}

bool FullScreenController::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (full_ && (type == QEvent::Resize || type == QEvent::Move)) {
        // In full window the floating bars are hidden, so only full screen refits them.
        if (watched == parts_.window && type_ == mv::info::FullType::FullScreen)
            FitBars();
        if (parts_.overlay()->isVisible())
            PlaceOverlay();
    }
    // Events pass on unchanged; the filter only observes them.
    return QObject::eventFilter(watched, event);
}
