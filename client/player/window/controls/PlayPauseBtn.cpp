/*
 * Draws one of two pictures in an 88-pixel square and hides itself through a single-shot timer
 * connected to hide.
 */
#include "PlayPauseBtn.h"

#include <QPainter>
#include <QTimer>

namespace {
constexpr int kSide = 88;
constexpr int kHideAfterMs = 2000;
}  // namespace

PlayPauseBtn::PlayPauseBtn(QWidget* parent)
    : QPushButton(parent),
      playPicture_(QStringLiteral(":/Classvue/Resources/slices/play.png")),
      stopPicture_(QStringLiteral(":/Classvue/Resources/slices/stop.png"))
{
    // A tool window stays above the player window it belongs to.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(kSide, kSide);

    hideTimer_ = new QTimer(this);
    hideTimer_->setSingleShot(true);
    hideTimer_->setInterval(kHideAfterMs);
    connect(hideTimer_, &QTimer::timeout, this, &QWidget::hide);
    // Started at once, so a new mark disappears after two seconds even if SetPlaying is never
    // called.
    hideTimer_->start();
}

PlayPauseBtn::~PlayPauseBtn()
{
    hideTimer_->stop();
}

void PlayPauseBtn::SetPlaying(bool playing)
{
    playing_ = playing;
    // Stopping the timer while paused keeps the pause picture up until the holder hides it.
    if (playing)
        hideTimer_->start();
    else
        hideTimer_->stop();
}

void PlayPauseBtn::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Both pictures are scaled into the square; the smooth transform softens that scaling.
    painter.drawPixmap(QRect(0, 0, kSide, kSide), playing_ ? playPicture_ : stopPicture_);
}
