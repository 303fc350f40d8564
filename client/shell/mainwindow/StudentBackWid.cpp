#include "StudentBackWid.h"

#include <QPainter>

StudentBackWid::StudentBackWid(QWidget* parent)
    : QWidget(parent),
      background_(QStringLiteral(":/Classvue/Resources/slices/stu_background.png"))
{
    setAttribute(Qt::WA_NativeWindow);
}

void StudentBackWid::paintEvent(QPaintEvent*)
{
    if (background_.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.drawPixmap(0, 0, width(), height(), background_);
}
