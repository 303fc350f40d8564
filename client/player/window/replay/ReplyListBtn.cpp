/*
 * Paints the list button itself: a dark 100x26 pill with radius 13, so its ends are semicircles,
 * orange label text and a 10 px mark near the right end.
 */
#include "ReplyListBtn.h"

#include <QPainter>

namespace {

QPixmap Mark(const char* file)
{
    return QPixmap(QStringLiteral(":/Classvue/Resources/slices/") + QLatin1String(file))
        .scaled(10, 10, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

ReplyListBtn::ReplyListBtn(QWidget* parent)
    : QPushButton(parent),
      checkPicture_(Mark("ischeck.png")),
      uncheckPicture_(Mark("uncheck.png"))
{
}

void ReplyListBtn::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(81, 81, 81));
    painter.setBrush(QColor(42, 42, 42));
    painter.drawRoundedRect(QRect(0, 0, 100, 26), 13, 13);
    painter.setPen(QColor(243, 151, 0));
    // The mark spans x 79 to 89, leaving 11 px inside the pill's right end.
    painter.drawPixmap(79, 7, uncheckPicture_);
    painter.drawText(QPoint(19, 16), QStringLiteral("播放列表"));
}
