/*
 * Loads the button's picture once, scaled to a fixed 78 x 28 without keeping its aspect ratio, and
 * fixes the widget to that size. The paint event draws only that picture at the origin, so no
 * button frame or text is drawn.
 */
#include "ChatReturnBottomBtn.h"

#include <QPainter>

namespace {
constexpr int kWidth = 78;
constexpr int kHeight = 28;
}  // namespace

ChatReturnBottomBtn::ChatReturnBottomBtn(QWidget* parent)
    : QPushButton(parent),
      picture_(QPixmap(QStringLiteral(":/Classvue/Resources/slices/chat_return_bottom.png"))
                   .scaled(kWidth, kHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation))
{
    setFixedSize(kWidth, kHeight);
}

void ChatReturnBottomBtn::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(0, 0, picture_);
}
