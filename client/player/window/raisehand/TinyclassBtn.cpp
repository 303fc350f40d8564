/*
 * Paints the round raise-hand button itself in place of the QPushButton look. It draws a 52 px
 * circle, grey when off and red otherwise. Off and idle get a hand picture; requesting and in-room
 * get a short white text. The state is a plain int set by the holder, so paintEvent checks its
 * range first.
 */
#include "TinyclassBtn.h"

#include <QPainter>
#include <QPixmap>

namespace {

constexpr int kSide = 52;

void DrawHand(QPainter& painter, const char* file)
{
    const QPixmap hand = QPixmap(QStringLiteral(":/Classvue/Resources/slices/") + QLatin1String(file))
                             .scaled(23, 29, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The 23x29 picture at (12, 11) has its centre at about (23.5, 25.5), close to the circle's
    // centre (26, 26).
    painter.drawPixmap(12, 11, hand);
}

}  // namespace

TinyclassBtn::TinyclassBtn(QWidget* parent) : QPushButton(parent)
{
}

void TinyclassBtn::paintEvent(QPaintEvent*)
{
    // A state out of range returns before any painting, so not even the base button is drawn.
    if (state_ < raisehand::Off || state_ > raisehand::InRoom)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QFont font(QStringLiteral("Microsoft YaHei"));
    font.setPixelSize(14);
    font.setBold(true);
    painter.setFont(font);
    painter.setBrush(state_ == raisehand::Off ? QColor(70, 70, 70) : QColor(255, 53, 53));
    painter.drawEllipse(0, 0, kSide, kSide);

    painter.setPen(Qt::white);
    switch (state_) {
    case raisehand::Off:
        DrawHand(painter, "raise_hand_off.png");
        break;
    case raisehand::Idle:
        DrawHand(painter, "raise_hand_on.png");
        break;
    case raisehand::Requesting:
        // The x offsets differ with the text length: the three characters start at 5 and the two
        // characters at 12.
        painter.drawText(QPoint(5, 31), QStringLiteral("请求中"));
        break;
    case raisehand::InRoom:
        painter.drawText(QPoint(12, 31), QStringLiteral("挂断"));
        break;
    }
}
