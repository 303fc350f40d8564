/*
 * Paints the badge itself: a rounded teal rect, the text at a fixed point and as many dots as
 * dotCount_, which a one-second timer advances.
 */
#include "LivingStatusWid.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

LivingStatusWid::LivingStatusWid(QWidget* parent) : QPushButton(parent), timer_(new QTimer(this))
{
    font_.setFamily(QStringLiteral("Microsoft YaHei"));
    font_.setPixelSize(13);
    font_.setWeight(75);
    setMinimumSize(92, 24);
    connect(timer_, &QTimer::timeout, this, &LivingStatusWid::Tick);
    timer_->start(1000);
}

void LivingStatusWid::Tick()
{
    // Cycles 0, 1, 2, 3, 0, so paintEvent reads at most dotCentres_[2].
    dotCount_ = dotCount_ >= 3 ? 0 : dotCount_ + 1;
    update();
}

void LivingStatusWid::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font_);

    QPainterPath pill;
    // A corner radius of 12 on the minimum 24-pixel height makes the ends fully round.
    pill.addRoundedRect(QRectF(rect()), 12, 12);
    painter.fillPath(pill, QColor(29, 169, 162));

    painter.setPen(Qt::white);
    painter.drawText(QPointF(18, 17), QStringLiteral("直播中"));

    painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(Qt::white);
    for (int i = 0; i < dotCount_; ++i)
        painter.drawEllipse(dotCentres_[i], 1, 1);
}
