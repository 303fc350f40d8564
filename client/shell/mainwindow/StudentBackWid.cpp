#include "StudentBackWid.h"

#include <QPainter>

StudentBackWid::StudentBackWid(QWidget* parent)
    : QWidget(parent),
      background_(QStringLiteral(":/Classvue/Resources/slices/stu_background.png"))
{
    // Not a native window here: the main window draws itself and everything in it
    // through its shadow effect, and an X child window inside it would keep the
    // first picture on screen while the lists beneath scroll and change.
}

void StudentBackWid::paintEvent(QPaintEvent*)
{
    if (background_.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.drawPixmap(0, 0, width(), height(), background_);
}
