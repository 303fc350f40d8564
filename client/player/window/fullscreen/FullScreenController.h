#pragma once

#include "FullType.h"

#include <QObject>
#include <QPointer>

#include <functional>

class CustomWheelListWidget;
class FullScreenWid;
class TransparentChatWid;
class VideoControl;
class VideoSubTop;
class VideoWidget;
struct VideoPlayerForm;

// The player window's three sizes and what shows in each: normal (the chat
// beside a live video, the window's own bars), full window (maximised, the
// window's bars, no chat) and full screen (the video alone with the floating
// bars over it and the chat overlay above the lower one). The floating bars in
// full screen, and the overlay while shown, follow every later resize and move of
// the window and of the video (the window manager fitting the window to the
// screen, the layout giving the hidden window bars' room to the video). The
// window's room views follow through the window. GUI thread only.
class FullScreenController : public QObject {
    Q_OBJECT
public:
    // The window's widgets it lays out; not owned.
    struct Parts {
        QWidget* window = nullptr;
        QWidget* chat = nullptr;           // the chat column beside the video
        QWidget* videoTop = nullptr;       // the window's bar above the video
        QWidget* videoBottom = nullptr;    // the window's bar below the video
        QWidget* videoMinClose = nullptr;  // minimise and close beside the video
        QWidget* videoContent = nullptr;
        CustomWheelListWidget* chatList = nullptr;
        VideoWidget* video = nullptr;
        VideoControl* bar = nullptr;  // the floating bar below, in full screen
        VideoSubTop* top = nullptr;   // the floating bar above, in full screen
        // The chat overlay as it is now: it deletes itself when closed (the window
        // manager may close it), and its holder makes a new one.
        std::function<TransparentChatWid*()> overlay;
        FullScreenWid* button = nullptr;  // the window's full-screen button; may be null
    };

    explicit FullScreenController(const Parts& parts, QObject* parent = nullptr);
    // The player window's: the parts of its form, the floating bars and the overlay.
    FullScreenController(const VideoPlayerForm& form, QWidget* window, VideoControl* bar, VideoSubTop* top,
                         std::function<TransparentChatWid*()> overlay, QObject* parent = nullptr);

    // Into full window or full screen (type), or back to normal; live: the lesson
    // shows its chat beside the video in normal size.
    void Apply(bool full, mv::info::FullType type, bool live);
    bool IsFull() const { return full_; }
    mv::info::FullType Type() const { return type_; }
    // Puts the floating bars along the window's edges and shows them.
    void PlaceBars();
    // Shows the chat overlay above the lower floating bar, only in full screen.
    void ShowOverlay(bool show);

    // The full-screen button mirrors a size reached otherwise than by its own click
    // (it emits nothing then): its state for type as it is now; fullWindowOff
    // clears its full-window state too.
    void ShowOnButton(mv::info::FullType type, bool fullWindowOff = false);
    // A double click on the video changed the size: the button mirrors it with the
    // full window off, and the next double click asks for the opposite of full.
    void FollowVideoRequest(bool full, mv::info::FullType type);
    // The floating bars and the overlay hide (a new lesson starts in normal size).
    void HideFloating();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FitBars();
    void PlaceOverlay();

    Parts parts_;
    bool full_ = false;
    mv::info::FullType type_ = mv::info::FullType::FullScreen;
};
