#include "HoverBtn.h"

HoverBtn::HoverBtn(QWidget* parent) : QPushButton(parent)
{
}

void HoverBtn::SetIcons(const QString& hoverFile, const QString& normalFile, const QSize& iconSize)
{
    hoverIcon_.addFile(hoverFile);
    normalIcon_.addFile(normalFile);
    setIconSize(iconSize);
    setIcon(normalIcon_);
}

// A button whose two icons were never set keeps its form icon: swapping in the
// empty icons would make that icon vanish after the first hover.
void HoverBtn::enterEvent(QEvent* event)
{
    if (!hoverIcon_.isNull())
        setIcon(hoverIcon_);
    QPushButton::enterEvent(event);
}

void HoverBtn::leaveEvent(QEvent* event)
{
    if (!normalIcon_.isNull())
        setIcon(normalIcon_);
    QPushButton::leaveEvent(event);
}
