#include "CustomCheckBox.h"

#include <QMouseEvent>
#include <QPainter>

CustomCheckBox::CustomCheckBox(QWidget* parent)
    : QPushButton(parent),
      checkOn_(QStringLiteral(":/Classvue/Resources/slices/check_on.png")),
      checkOff_(QStringLiteral(":/Classvue/Resources/slices/check_off.png"))
{
}

void CustomCheckBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawPixmap(QRect(0, 0, 21, 21), checked_ ? checkOn_ : checkOff_);
}

void CustomCheckBox::mousePressEvent(QMouseEvent* event)
{
    checked_ = true;
    update();
    // Not consumed: the row that holds the box handles the press as its own.
    event->ignore();
}
