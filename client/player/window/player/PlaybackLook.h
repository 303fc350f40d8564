#pragma once

#include <QPointer>

#include <functional>

class PlayPauseBtn;
class QAbstractButton;
class VideoControl;

// The one place that draws whether the lesson plays: the window's play button
// and the full-screen bar's (no text and the pause icon while playing, "已暂停"
// and the play icon while paused or stopped) and the round button over the video.
// It also keeps whether the window counts the lesson as playing. GUI thread only.
class PlaybackLook {
public:
    // What becomes of the round button over the video.
    enum class Overlay { Keep, Show, Hide };
    // Whether the full-screen bar's button follows (it is left as it was while
    // its bar is reset).
    enum class Bar { Follow, Keep };

    // The widgets are the window's children (the bar may be null); centre places
    // the round button in the middle of the video.
    PlaybackLook(QAbstractButton* button, VideoControl* bar, PlayPauseBtn* overlay, std::function<void()> centre);

    // Draws the playing or paused look on one play button.
    static void Draw(QAbstractButton* button, bool playing);

    void Show(bool playing, Overlay overlay, Bar bar = Bar::Follow);
    bool IsPlaying() const { return playing_; }

private:
    QPointer<QAbstractButton> button_;
    QPointer<VideoControl> bar_;
    QPointer<PlayPauseBtn> overlay_;
    std::function<void()> centre_;
    bool playing_ = false;
};
