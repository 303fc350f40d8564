#include "CustomWheelListWidget.h"

#include <QScrollBar>
#include <QWheelEvent>

CustomWheelListWidget::CustomWheelListWidget(QWidget* parent) : QListWidget(parent)
{
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &CustomWheelListWidget::ValueChange);
}

void CustomWheelListWidget::wheelEvent(QWheelEvent* event)
{
    // Accepted first; the view's own handling scrolls and may ignore it again.
    event->accept();
    QListWidget::wheelEvent(event);
}
