/*
 * Paints the button's label and icon itself and shifts both while a mouse button is held on it.
 * The press handler sets a (5, 3) offset and the release handler clears it. Each of them schedules
 * a repaint and then hands the event to QPushButton, so clicks still fire as usual.
 */
#include "SwitchInstitutionBtn.h"

#include <QPainter>

SwitchInstitutionBtn::SwitchInstitutionBtn(QWidget* parent) : QPushButton(parent)
{
    font_.setPixelSize(12);
    // The quotes belong to the family name as the button has always set it.
    font_.setFamily(QStringLiteral("\"MicrosoftYaHei\""));
    // The icon is forced to 15 x 11 whatever its own shape; if the resource is missing, icon_
    // stays null and paintEvent skips it.
    const QPixmap icon(QStringLiteral(":/Classvue/Resources/slices/switch_organization.png"));
    if (!icon.isNull())
        icon_ = icon.scaled(15, 11, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void SwitchInstitutionBtn::mousePressEvent(QMouseEvent* event)
{
    pressOffset_ = QPoint(5, 3);
    update();
    QPushButton::mousePressEvent(event);
}

void SwitchInstitutionBtn::mouseReleaseEvent(QMouseEvent* event)
{
    pressOffset_ = QPoint(0, 0);
    update();
    QPushButton::mouseReleaseEvent(event);
}

void SwitchInstitutionBtn::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setFont(font_);
    painter.setPen(QColor(102, 102, 102));
    painter.setBrush(Qt::transparent);
    const int dx = pressOffset_.x();
    const int dy = pressOffset_.y();
    // Unpressed, the text baseline sits at y 13 and the icon at (55, 5); pressed, they move to (5,
    // 16) and (60, 8).
    painter.drawText(QPoint(dx, dy + 13), QStringLiteral("切换机构"));
    if (!icon_.isNull())
        painter.drawPixmap(QPoint(dx + 55, dy + 5), icon_);
}
