/*
 * A base for dialogs without a window frame. The window itself is translucent, a styled back
 * widget carries the visible background, and shadows and mouse dragging are added on request.
 * SetDropShadow can put the shadow on a separate white panel kept under the back widget; the event
 * filter keeps that panel on the back widget's geometry. AddBackWidget has to come before a
 * panel-backed shadow, since the panel is only made when a back widget exists.
 */
#include "FramelessDialog.h"

#include "CustomShadowEffect.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QIcon>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

FramelessDialog::FramelessDialog(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    // Only the widgets inside paint, so any margin around the back widget stays see-through for a
    // shadow.
    setAttribute(Qt::WA_TranslucentBackground);
}

QWidget* FramelessDialog::AddBackWidget(std::optional<QMargins> margins)
{
    auto* outer = new QVBoxLayout(this);
    // Without margins, the layout keeps its default ones.
    if (margins)
        outer->setContentsMargins(*margins);
    backWid_ = new QWidget(this);
    backWid_->setObjectName(QStringLiteral("backWid"));
    // A plain QWidget paints a style sheet background only with this attribute.
    backWid_->setAttribute(Qt::WA_StyledBackground);
    outer->addWidget(backWid_);
    return backWid_;
}

void FramelessDialog::SetSoftShadow(double blurRadius, double distance, const QColor& color)
{
    auto* shadow = new CustomShadowEffect(this);
    shadow->setBlurRadius(blurRadius);
    shadow->setDistance(distance);
    shadow->setColor(color);
    // The widget takes ownership of the effect and deletes any effect it had before.
    setGraphicsEffect(shadow);
}

void FramelessDialog::SetDropShadow(double blurRadius, const QColor& color, ShadowOn on)
{
    QWidget* caster = this;
    // The panel is made only on the first such call, and only when a back widget exists; otherwise
    // the dialog casts the shadow itself.
    if (on == ShadowOn::PanelBehindBackWidget && backWid_ && !shadowPanel_) {
        shadowPanel_ = new QWidget(this);
        shadowPanel_->setObjectName(QStringLiteral("shadowWid"));
        shadowPanel_->setAttribute(Qt::WA_StyledBackground);
        shadowPanel_->setStyleSheet(QStringLiteral("QWidget#shadowWid{background-color:white;}"));
        // Lowered beneath its siblings, so the back widget covers it and only its shadow shows.
        shadowPanel_->lower();
        backWid_->installEventFilter(this);
        caster = shadowPanel_;
    }
    auto* shadow = new QGraphicsDropShadowEffect(caster);
    // A zero offset spreads the shadow evenly around the caster.
    shadow->setOffset(0, 0);
    shadow->setBlurRadius(blurRadius);
    shadow->setColor(color);
    caster->setGraphicsEffect(shadow);
}

QPushButton* FramelessDialog::MakeCloseButton(const QString& iconPath, QWidget* parent)
{
    auto* closeBtn = new QPushButton(parent);
    closeBtn->setObjectName(QStringLiteral("closeBtn"));
    closeBtn->setIcon(QIcon(iconPath));
    closeBtn->setFlat(true);
    return closeBtn;
}

void FramelessDialog::SetDrag(DragButtons starts, DragButtons ends)
{
    dragStarts_ = starts;
    dragEnds_ = ends;
}

// None never matches, Left matches only the left button and Any matches every button; a value
// outside the enum matches nothing.
bool FramelessDialog::Matches(DragButtons buttons, Qt::MouseButton button)
{
    switch (buttons) {
    case DragButtons::None:
        return false;
    case DragButtons::Left:
        return button == Qt::LeftButton;
    case DragButtons::Any:
        return true;
    }
    return false;
}

void FramelessDialog::mousePressEvent(QMouseEvent* event)
{
    // With no start buttons, drag_ hears of no press at all; otherwise it is told whether this
    // button may start a drag. The base handler runs for every press.
    if (dragStarts_ != DragButtons::None)
        drag_.Press(*event, *this, Matches(dragStarts_, event->button()));
    QDialog::mousePressEvent(event);
}

void FramelessDialog::mouseMoveEvent(QMouseEvent* event)
{
    // Moves and releases reach drag_ whatever the settings; a release carries whether its button
    // may end the drag.
    drag_.Move(*event, *this);
    QDialog::mouseMoveEvent(event);
}

void FramelessDialog::mouseReleaseEvent(QMouseEvent* event)
{
    drag_.Release(Matches(dragEnds_, event->button()));
    QDialog::mouseReleaseEvent(event);
}

bool FramelessDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Both widgets are children of the dialog, so copying the geometry places the panel exactly
    // under the back widget.
    if (shadowPanel_ && watched == backWid_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        shadowPanel_->setGeometry(backWid_->geometry());
    // The event is passed on, never consumed.
    return QDialog::eventFilter(watched, event);
}
