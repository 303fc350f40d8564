#include "CircularHeadIcon.h"

#include <QPainter>
#include <QPainterPath>

CircularHeadIcon::CircularHeadIcon(QWidget* parent) : QLabel(parent)
{
    setScaledContents(true);
}

void CircularHeadIcon::SetHeadPixmap(const QPixmap& pixmap, const QSize& size)
{
    headPixmap_ = pixmap;
    iconSize_ = size;
    update();
}

void CircularHeadIcon::paintEvent(QPaintEvent*)
{
    if (headPixmap_.isNull() || !iconSize_.isValid())
        return;
    const int w = iconSize_.width();
    const int h = iconSize_.height();

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, w, w));
    painter.setClipPath(circle, Qt::ReplaceClip);
    // The circle stays anchored at the top-left corner while the picture is
    // centred, so on a widget larger than the icon only their overlap shows.
    const QRect target(width() / 2 - w / 2, height() / 2 - h / 2, w, w);
    painter.drawPixmap(target, headPixmap_);
}
