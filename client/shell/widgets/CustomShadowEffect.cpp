/*
 * A graphics effect that paints a blurred, coloured silhouette of its widget behind the widget
 * itself. Each setter calls updateBoundingRect, so Qt asks boundingRectFor again and repaints with
 * the new shape. draw renders the source into an image, stretches it by the distance, blurs its
 * alpha and colours it. It then paints the result under the unchanged source.
 */
#include "CustomShadowEffect.h"

#include <QPainter>

#include "AlphaBlur.h"

CustomShadowEffect::CustomShadowEffect(QObject* parent) : QGraphicsEffect(parent)
{
}

void CustomShadowEffect::setDistance(double distance)
{
    distance_ = distance;
    updateBoundingRect();
}

void CustomShadowEffect::setBlurRadius(double blurRadius)
{
    blurRadius_ = blurRadius;
    updateBoundingRect();
}

void CustomShadowEffect::setColor(const QColor& color)
{
    color_ = color;
    updateBoundingRect();
}

QRectF CustomShadowEffect::boundingRectFor(const QRectF& rect) const
{
    // With blur 10 and distance 3, the area grows by 13 pixels on every side.
    const double delta = blurRadius_ + distance_;
    return rect.united(rect.adjusted(-delta, -delta, delta, delta));
}

void CustomShadowEffect::draw(QPainter* painter)
{
    // With nothing to spread, the widget is painted as it is.
    if (distance_ + blurRadius_ <= 0) {
        drawSource(painter);
        return;
    }

    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
    if (source.isNull())
        return;

    const QTransform saved = painter->worldTransform();
    // The pixmap and offset are in device coordinates, so they are painted without the world
    // transform, which is restored at the end.
    painter->setWorldTransform(QTransform());

    const int grow = static_cast<int>(2 * distance_);
    const QSize size = source.size() + QSize(grow, grow);
    QImage shadow(size, QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    {
        QPainter shadowPainter(&shadow);
        shadowPainter.setCompositionMode(QPainter::CompositionMode_Source);
        // The silhouette is stretched by twice the distance about the source's centre. For
        // distance 3, a 200-pixel-wide source is drawn 206 wide from x = -3, so it passes each
        // edge by 3 pixels.
        shadowPainter.drawPixmap(QRectF(-distance_, -distance_, size.width(), size.height()), source,
                                 QRectF(source.rect()));
    }

    BlurAlphaChannel(shadow, blurRadius_);
    {
        // Keep the blurred alpha, take the shadow colour.
        QPainter colourPainter(&shadow);
        // SourceIn keeps each pixel's blurred alpha, scaled by the colour's alpha, and replaces
        // its colour.
        colourPainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        colourPainter.fillRect(shadow.rect(), color_);
    }

    // The shadow is painted first, then the source on top at the same offset.
    painter->drawImage(offset, shadow);
    painter->drawPixmap(offset, source);
    painter->setWorldTransform(saved);
}
