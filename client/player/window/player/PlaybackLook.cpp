/*
 * Draws the play/pause state in three places from one call. Show records the state and updates the
 * full-screen bar unless told to keep it. It then draws the window's play button, recentres the
 * round button and sets that button's look and visibility.
 */
#include "PlaybackLook.h"

#include "PlayPauseBtn.h"
#include "VideoControl.h"
#include "VideoPlayerForm.h"
#include "VideoWidget.h"

#include <QAbstractButton>
#include <QIcon>
#include <QToolButton>

namespace {

QIcon Slice(const char* file)
{
    return QIcon(QStringLiteral(":/Classvue/Resources/slices/") + QLatin1String(file));
}

}  // namespace

PlaybackLook::PlaybackLook(const VideoPlayerForm& form, VideoControl* bar, QWidget* window)
    : form_(form),
      window_(window),
      button_(form.controlVideoPlayBtn),
      bar_(bar)
{
    overlay_ = new PlayPauseBtn(form.videoContentWid);
    overlay_->hide();
}

PlaybackLook::~PlaybackLook()
{
    // overlay_ is a QPointer: if the video area has already deleted the round button, this deletes
    // null and does nothing.
    delete overlay_;
}

PlayPauseBtn* PlaybackLook::RoundButton() const
{
    return overlay_;
}

void PlaybackLook::HideOverlay()
{
    if (overlay_)
        overlay_->hide();
}

void PlaybackLook::Centre()
{
    if (!overlay_)
        return;
    // Example: video 800 by 450, window at (100, 50), round button 80 wide, top bar 39 high: x =
    // 400 + 100 − 20 = 480, y = 225 + 39 + 50 = 314.
    const int x = form_.videoWidget->width() / 2 + window_->x() - overlay_->width() / 4;
    const int y = form_.videoWidget->height() / 2 + form_.videoTopWid->height() + window_->y();
    overlay_->move(x, y);
}

void PlaybackLook::Draw(QAbstractButton* button, bool playing)
{
    if (!button)
        return;
    if (playing) {
        button->setText(QString());
        button->setIcon(Slice("video_stop.png"));
    } else {
        button->setText(QStringLiteral("已暂停"));
        button->setIcon(Slice("stop_on.png"));
    }
}

void PlaybackLook::Show(bool playing, Overlay overlay, Bar bar)
{
    playing_ = playing;
    if (bar == Bar::Follow && bar_)
        bar_->SetPlaying(playing);
    Draw(button_, playing);
    Centre();
    if (!overlay_)
        return;
    overlay_->SetPlaying(playing);
    overlay_->update();
    if (overlay == Overlay::Show)
        overlay_->show();
    else if (overlay == Overlay::Hide)
        overlay_->hide();
}
