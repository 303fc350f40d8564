/*
 * Lays out items in wrapping rows as a QLayout. One routine, DoLayout, serves two callers:
 * heightForWidth uses it to measure without moving anything, and setGeometry uses it to place the
 * items. The layout owns the items added to it and deletes any still held when it is destroyed. A
 * negative spacing falls back step by step: first to the parent widget's style metric or the
 * parent layout's spacing, then, per item, to its widget's push-button spacing, and finally is
 * clamped to 0.
 */
#include "FlowLayout.h"

#include <QWidget>

#include <algorithm>

FlowLayout::FlowLayout(QWidget* parent, int margin, int hSpacing, int vSpacing)
    : QLayout(parent),
      hSpacing_(hSpacing),
      vSpacing_(vSpacing)
{
    setContentsMargins(margin, margin, margin, margin);
}

FlowLayout::~FlowLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

int FlowLayout::horizontalSpacing() const
{
    return hSpacing_ >= 0 ? hSpacing_ : SmartSpacing(QStyle::PM_LayoutHorizontalSpacing);
}

int FlowLayout::verticalSpacing() const
{
    return vSpacing_ >= 0 ? vSpacing_ : SmartSpacing(QStyle::PM_LayoutVerticalSpacing);
}

int FlowLayout::SmartSpacing(QStyle::PixelMetric metric) const
{
    QObject* owner = parent();
    if (!owner)
        return -1;
    if (owner->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(owner);
        return widget->style()->pixelMetric(metric, nullptr, widget);
    }
    // A parent that is not a widget is treated as a layout.
    return static_cast<QLayout*>(owner)->spacing();
}

void FlowLayout::addItem(QLayoutItem* item)
{
    items_.append(item);
}

int FlowLayout::count() const
{
    return items_.size();
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    // QList::value gives nullptr past the end, which is what callers walking itemAt until null
    // rely on.
    return items_.value(index);
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    // An out-of-range index gives null, which is what ends the destructor's loop.
    if (index < 0 || index >= items_.size())
        return nullptr;
    return items_.takeAt(index);
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    // Nothing expands, so items keep their size hints.
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    return DoLayout(QRect(0, 0, width, 0), true);
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    // The minimum is the widest and tallest single item plus margins, because wrapping handles the
    // rest. Example: items of 135x135 and 100x50 with margins of 9 give 153x153.
    for (const QLayoutItem* item : items_)
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // The real height comes from heightForWidth.
    return minimumSize();
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    DoLayout(rect, false);
}

int FlowLayout::DoLayout(const QRect& rect, bool testOnly) const
{
    const QMargins margins = contentsMargins();
    const QRect area = rect.adjusted(margins.left(), margins.top(), -margins.right(), -margins.bottom());
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;

    for (QLayoutItem* item : items_) {
        const QWidget* widget = item->widget();
        int spaceX = horizontalSpacing();
        // A value of -1 remaining here means there was no parent, so the item's own widget style
        // decides.
        if (spaceX == -1 && widget)
            spaceX = widget->style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton, Qt::Horizontal);
        int spaceY = verticalSpacing();
        if (spaceY == -1 && widget)
            spaceY = widget->style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton, Qt::Vertical);
        spaceX = std::max(spaceX, 0);
        spaceY = std::max(spaceY, 0);

        const QSize hint = item->sizeHint();
        // Example: width 300 with margins 9 gives area x 9 and right 290. Tiles of 135 with
        // spacing 10 start at x 9 and x 154. A third tile would end at 434 − 1 > 291, so it wraps
        // to a new row.
        int nextX = x + hint.width() + spaceX;
        // An item that does not fit starts a new row, unless the row is still empty.
        if (nextX - spaceX > area.right() + 1 && lineHeight > 0) {
            x = area.x();
            y = y + lineHeight + spaceY;
            nextX = x + hint.width() + spaceX;
            lineHeight = 0;
        }
        if (!testOnly)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x = nextX;
        lineHeight = std::max(lineHeight, hint.height());
    }
    // The height is measured from rect's top. Example: top and bottom margins of 9, two rows of
    // 135 and vertical spacing s give 9+135+s+135+9.
    return y + lineHeight - rect.y() + margins.bottom();
}
