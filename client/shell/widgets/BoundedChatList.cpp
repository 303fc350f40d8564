#include "BoundedChatList.h"

#include <QListWidget>
#include <QLoggingCategory>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>

namespace {

Q_LOGGING_CATEGORY(lcChatList, "classvue.chatlist")

}  // namespace

BoundedChatList::BoundedChatList(QListWidget* list, int maxRows, QObject* parent)
    : QObject(parent),
      list_(list),
      maxRows_(qMax(1, maxRows))
{
}

void BoundedChatList::Append(QWidget* row)
{
    if (!list_)
        return;
    auto* item = new QListWidgetItem(list_);
    item->setSizeHint(row->sizeHint());
    list_->setItemWidget(item, row);
    if (list_->count() > maxRows_)
        DropOldest(list_->count() - maxRows_);
}

void BoundedChatList::DropOldest(int rows)
{
    if (!boundReported_) {
        boundReported_ = true;
        qCInfo(lcChatList).noquote() << list_->objectName() << "holds its newest" << maxRows_
                                     << "rows: older rows are dropped from now on";
    }
    QScrollBar* bar = list_->verticalScrollBar();
    // A student who scrolled up reads rows further down: they stay in view. At the
    // newest row (or about to be taken there) nothing needs to move.
    const bool following = scrollPending_ || bar->value() >= bar->maximum();
    int removed = 0;
    if (!following) {
        if (list_->verticalScrollMode() == QAbstractItemView::ScrollPerItem)
            removed = rows;
        else
            removed = list_->visualItemRect(list_->item(rows)).top() - list_->visualItemRect(list_->item(0)).top();
    }
    for (int i = 0; i < rows; ++i) {
        QListWidgetItem* item = list_->item(0);
        delete list_->itemWidget(item);
        delete list_->takeItem(0);
    }
    if (!following)
        bar->setValue(qMax(0, bar->value() - removed));
}

void BoundedChatList::ScrollToBottomSoon()
{
    if (scrollPending_)
        return;
    scrollPending_ = true;
    QTimer::singleShot(0, this, &BoundedChatList::FlushScroll);
}

void BoundedChatList::FlushScroll()
{
    if (!scrollPending_)
        return;
    scrollPending_ = false;
    if (list_)
        list_->scrollToBottom();
}

void BoundedChatList::ScrollToBottom()
{
    scrollPending_ = false;
    if (list_)
        list_->scrollToBottom();
}

void BoundedChatList::ScrollTo(int value)
{
    scrollPending_ = false;
    if (!list_)
        return;
    // The rows' geometry is laid out lazily; the range must be there first.
    list_->doItemsLayout();
    list_->verticalScrollBar()->setValue(value);
}

void BoundedChatList::Clear()
{
    scrollPending_ = false;
    boundReported_ = false;
    if (!list_)
        return;
    // Emptying the list moves its scroll bar: that is no choice of the student's.
    const QSignalBlocker blocker(list_.data());
    while (list_->count() > 0) {
        QListWidgetItem* item = list_->item(0);
        delete list_->itemWidget(item);
        delete list_->takeItem(0);
    }
}
