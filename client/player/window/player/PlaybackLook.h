#pragma once

#include <QPointer>

class PlayPauseBtn;
class QAbstractButton;
class QWidget;
class VideoControl;
struct VideoPlayerForm;

// The one place that draws whether the lesson plays: the window's play button
// and the full-screen bar's (no text and the pause icon while playing, "已暂停"
// and the play icon while paused or stopped) and the round button over the video,
// which it makes and keeps in the middle of the video. It also keeps whether the
// window counts the lesson as playing. GUI thread only.
class PlaybackLook {
public:
    // What becomes of the round button over the video.
    enum class Overlay { Keep, Show, Hide };
    // Whether the full-screen bar's button follows (it is left as it was while
    // its bar is reset).
    enum class Bar { Follow, Keep };

    // The form's play button and the full-screen bar (may be null) are the
    // window's; the round button is made over the form's video, hidden.
    PlaybackLook(const VideoPlayerForm& form, VideoControl* bar, QWidget* window);
    ~PlaybackLook();
    PlaybackLook(const PlaybackLook&) = delete;
    PlaybackLook& operator=(const PlaybackLook&) = delete;

    // Draws the playing or paused look on one play button.
    static void Draw(QAbstractButton* button, bool playing);

    void Show(bool playing, Overlay overlay, Bar bar = Bar::Follow);
    bool IsPlaying() const { return playing_; }
    // The round button (its clicks are the window's play button's).
    PlayPauseBtn* RoundButton() const;
    void HideOverlay();
    // Puts the round button back in the middle of the video (after a move or a
    // change of size).
    void Centre();

private:
    const VideoPlayerForm& form_;
    QWidget* window_;
    QPointer<QAbstractButton> button_;
    QPointer<VideoControl> bar_;
    QPointer<PlayPauseBtn> overlay_;
    bool playing_ = false;
};
