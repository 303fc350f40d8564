/*
 * A painted slider. position_ holds the handle as a fraction of the width, set by SetValue() or by
 * the mouse. HandleX() turns that fraction into a clamped pixel centre used for painting. A left
 * press sets dragging_, moves while dragging emit HandleChange, and release clears dragging_.
 */
#include "PBarSliderPlus.h"

#include <QMouseEvent>
#include <QPainter>

PBarSliderPlus::PBarSliderPlus(QWidget* parent) : QWidget(parent)
{
}

void PBarSliderPlus::SetValue(int percent)
{
    // Example: 50 gives 0.5. Nothing is clamped here; HandleX() clamps when painting.
    position_ = percent / 100.0;
    update();
}

int PBarSliderPlus::HandleX() const
{
    // Example: with a width of 200, position 0.02 gives 4, which becomes 9; position 0.98 gives
    // 196, and since 196 + 8 >= 200 it becomes 191.
    int x = static_cast<int>(position_ * width());
    if (x <= 8)
        x = 9;
    else if (x + 8 >= width())
        x = width() - 9;
    return x;
}

void PBarSliderPlus::SetLevel(int percent)
{
    level_ = percent;
    const int x = HandleX();
    if (x < level_)
        level_ = x - 8;
    update();
}

void PBarSliderPlus::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    dragging_ = true;
    const int pressX = event->pos().x();
    int x = pressX;
    // A press on the handle's left stop means 0, as a drag there does.
    if (x <= 8)
        x = 1;
    else if (x >= width() - 16)
        x = width() - 14;
    // The value comes from the clamped x, but position_ keeps the raw press. Width 200: a press at
    // 5 emits 0 (1/200 → 0), a press at 190 emits 93 (186/200).
    emit HandleChange(static_cast<int>(static_cast<double>(x) / width() * 100));
    position_ = static_cast<double>(pressX) / width();
    update();
}

void PBarSliderPlus::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging_) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const int moveX = event->pos().x();
    int x = moveX;
    if (x <= 8)
        x = 1;
    else if (x + 8 >= width())
        x = width();
    // Near the right end x becomes the full width, so a drag there emits 100.
    emit HandleChange(static_cast<int>(static_cast<double>(x) / width() * 100));
    position_ = static_cast<double>(moveX) / width();
    update();
}

void PBarSliderPlus::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        dragging_ = false;
    QWidget::mouseReleaseEvent(event);
}

void PBarSliderPlus::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor background(42, 42, 42);
    painter.setPen(background);
    painter.setBrush(background);
    painter.drawRect(rect());

    const QColor groove(71, 71, 71);
    painter.setPen(groove);
    painter.setBrush(groove);
    painter.drawRoundedRect(QRect(0, 7, width(), 3), 2, 2);

    const int handleX = HandleX();
    painter.setPen(groove);
    painter.setBrush(QColor(103, 73, 24));
    painter.drawRect(QRect(0, 7, handleX, 3));

    const QColor live(243, 152, 2);
    painter.setPen(live);
    painter.setBrush(live);
    // level_ is treated as a percent of the width: level 50 on a 200-px slider fills 100 px.
    painter.drawRect(QRect(0, 7, level_ * width() / 100, 3));

    painter.setPen(QColor(223, 223, 223));
    painter.setBrush(Qt::white);
    // The 16-px circle is centred on handleX and spans y 0–16, so the 3-px groove at y 7 passes
    // through its middle.
    painter.drawEllipse(QRect(handleX - 8, 0, 16, 16));
}
