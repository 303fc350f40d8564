#pragma once

#include <QColor>
#include <QGraphicsEffect>

// The soft shadow of the frameless dialogs: the widget drawn over a blurred,
// coloured copy of itself. Owned by the widget it is installed on; GUI thread only.
// Defaults: distance 4.0, blur radius 10.0, colour (0, 0, 0, 56).
class CustomShadowEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit CustomShadowEffect(QObject* parent = nullptr);

    // Each setter updates the effect's bounding rectangle.
    void setDistance(double distance);
    double distance() const { return distance_; }
    void setBlurRadius(double blurRadius);
    double blurRadius() const { return blurRadius_; }
    void setColor(const QColor& color);
    QColor color() const { return color_; }

    // The source rectangle grown by blur radius + distance on every side (never
    // smaller than the source).
    QRectF boundingRectFor(const QRectF& rect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    double distance_ = 4.0;
    double blurRadius_ = 10.0;
    QColor color_ = QColor(0, 0, 0, 56);
};
