#include "CustomCheckBox.h"

#include <QMouseEvent>
#include <QPainter>

CustomCheckBox::CustomCheckBox(QWidget* parent)
    : QPushButton(parent),
      m_checkOn(QStringLiteral(":/Classvue/Resources/slices/check_on.png")),
      m_checkOff(QStringLiteral(":/Classvue/Resources/slices/check_off.png"))
{
}

void CustomCheckBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawPixmap(QRect(0, 0, 21, 21), m_checked ? m_checkOn : m_checkOff);
}

void CustomCheckBox::mousePressEvent(QMouseEvent* event)
{
    m_checked = true;
    update();
    // Not consumed: the row that holds the box handles the press as its own.
    event->ignore();
}
