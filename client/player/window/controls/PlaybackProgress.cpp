/*
 * Shows playback position and length, in milliseconds, on the form's slider and time labels, and
 * mirrors each update onto the full-screen bar when bar_ is non-null.
 */
#include "PlaybackProgress.h"

#include "VideoControl.h"
#include "VideoPlayerForm.h"
#include "VideoProgressBar.h"

#include <QLabel>
#include <QSlider>

PlaybackProgress::PlaybackProgress(const VideoPlayerForm& form, VideoControl* bar) : form_(form), bar_(bar)
{
}

QString PlaybackProgress::TimeText(qint64 seconds)
{
    // Hours, minutes and seconds are not zero-padded: 3725 seconds gives "1:2:5".
    return QStringLiteral("%1:%2:%3").arg(seconds / 3600).arg(seconds / 60 % 60).arg(seconds % 60);
}

void PlaybackProgress::SetLength(qint64 ms)
{
    // A zero length leaves the labels as they are but still sets the slider's maximum to 0.
    if (ms != 0) {
        form_.totalTimeLab->setText(TimeText(ms / 1000));
        if (bar_)
            bar_->SetTotalTime(TimeText(ms / 1000));
    }
    form_.videoProgressBar->Slider()->setMaximum(int(ms));
    if (bar_)
        bar_->SetProgressRange(int(ms));
}

void PlaybackProgress::SetTime(qint64 ms)
{
    // The shown time runs one second ahead of ms: 4500 appears as 5500 on the slider and as
    // "0:0:5" on the label.
    const qint64 value = ms + 1000;
    form_.videoProgressBar->SetValue(int(value));
    if (bar_)
        bar_->SetProgress(int(value));
    if (value != 0) {
        form_.currentTimeLab->setText(TimeText(value / 1000));
        if (bar_)
            bar_->SetCurrentTime(TimeText(value / 1000));
    }
}

void PlaybackProgress::Reset()
{
    const QString zero = QStringLiteral("00:00:00");
    form_.currentTimeLab->setText(zero);
    form_.totalTimeLab->setText(zero);
    form_.videoProgressBar->Slider()->setMaximum(0);
    form_.videoProgressBar->SetValue(0);
    if (bar_) {
        bar_->SetCurrentTime(zero);
        bar_->SetTotalTime(zero);
        bar_->SetProgressRange(0);
        bar_->SetProgress(0);
    }
}

std::optional<float> PlaybackProgress::SeekPosition(int value) const
{
    const int maximum = form_.videoProgressBar->Slider()->maximum();
    // With no length yet there is no position to seek to; otherwise 30000 on a 120000 maximum
    // gives 0.25.
    if (maximum <= 0)
        return std::nullopt;
    return float(value) / float(maximum);
}
