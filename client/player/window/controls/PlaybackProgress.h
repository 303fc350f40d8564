#pragma once

#include <QPointer>
#include <QString>
#include <QtGlobal>

#include <optional>

class VideoControl;
struct VideoPlayerForm;

// The times and progress of a recorded lesson or a replay on the window's bar and
// on the full-screen bar, and where in the stream a move of the window's progress
// bar asks to go. GUI thread only.
class PlaybackProgress {
public:
    // The form and the bar are the window's and outlive this.
    PlaybackProgress(const VideoPlayerForm& form, VideoControl* bar);

    // "h:m:s" of a number of seconds, each part without leading zeros.
    static QString TimeText(qint64 seconds);

    // The stream's length; a zero length leaves the shown total as it was.
    void SetLength(qint64 ms);
    // The stream's time; the bars show it one second on.
    void SetTime(qint64 ms);
    // A new stream is opened: the times read as before any report ("00:00:00") and
    // the bars stand at their start, with no length, until the stream reports its own.
    void Reset();
    // The fraction of the length that value of the window's progress bar stands
    // for; none while the length is not known.
    std::optional<float> SeekPosition(int value) const;

private:
    const VideoPlayerForm& form_;
    QPointer<VideoControl> bar_;
};
