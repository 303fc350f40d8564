#include "PlaybackLook.h"

#include "PlayPauseBtn.h"
#include "VideoControl.h"

#include <QAbstractButton>
#include <QIcon>

namespace {

QIcon Slice(const char* file)
{
    return QIcon(QStringLiteral(":/Classvue/Resources/slices/") + QLatin1String(file));
}

}  // namespace

PlaybackLook::PlaybackLook(QAbstractButton* button, VideoControl* bar, PlayPauseBtn* overlay,
                           std::function<void()> centre)
    : button_(button),
      bar_(bar),
      overlay_(overlay),
      centre_(std::move(centre))
{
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
    if (centre_)
        centre_();
    if (!overlay_)
        return;
    overlay_->SetPlaying(playing);
    overlay_->update();
    if (overlay == Overlay::Show)
        overlay_->show();
    else if (overlay == Overlay::Hide)
        overlay_->hide();
}
