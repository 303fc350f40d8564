/*
 * Keeps the popup of online members as a QListWidget whose items each carry an OnLine row widget,
 * with at most kMaxRows rows. Members who arrive past that bound are only counted in unlisted_, so
 * OnlineCount stays the row count plus that number. AddMember and SetMembers both go through
 * AddRow, which refuses once the list is full. RemoveMember deletes a matching row or, when none
 * matches, takes one off the unlisted count. Clear resets the rows, the count and the once-only
 * log of a full list.
 */
#include "OnlineList.h"

#include "OnLine.h"

#include <QListWidget>
#include <QLoggingCategory>
#include <QVBoxLayout>

namespace {

const char kStyleSheet[] =
    "#OnlineList,#backWid{background-color:white;border-radius:5px;border:1px solid rgba(214,214,214,1);}"
    "#onlineListWid{border:none;background:transparent;}"
    "#onlineListWid::item,#onlineListWid::item:hover,#onlineListWid::item:selected,"
    "#onlineListWid::item:selected:active,#onlineListWid::item:selected:!active{background:transparent;}";

Q_LOGGING_CATEGORY(lcOnlineList, "classvue.player.online")

}  // namespace

OnlineList::OnlineList(QWidget* parent) : QWidget(parent)
{
    // A frameless sub-window with a translucent background, so only the styled, rounded frame
    // inside the 5 px margin is painted.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::SubWindow);
    setAttribute(Qt::WA_TranslucentBackground);
    BuildForm();
}

void OnlineList::BuildForm()
{
    setObjectName(QStringLiteral("OnlineList"));
    resize(236, 374);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QString::fromUtf8(kStyleSheet));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(5, 5, 5, 5);
    auto* backWid = new QWidget(this);
    backWid->setObjectName(QStringLiteral("backWid"));
    backWid->setAttribute(Qt::WA_StyledBackground);
    outer->addWidget(backWid);
    auto* column = new QVBoxLayout(backWid);
    // The 1 px margins keep the rows inside the frame's 1 px border.
    column->setContentsMargins(1, 1, 1, 1);  // keeps the rows off the border
    onlineListWid_ = new QListWidget(backWid);
    onlineListWid_->setObjectName(QStringLiteral("onlineListWid"));
    onlineListWid_->setFrameShape(QFrame::NoFrame);
    onlineListWid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    onlineListWid_->setSpacing(10);
    column->addWidget(onlineListWid_);
}

void OnlineList::AddMember(const std::string& account, const std::string& name, const std::string& teacherAccount)
{
    // A refused row still counts the member as online through unlisted_.
    if (AddRow(account, name, teacherAccount))
        return;
    ++unlisted_;
    // The full list is logged once, however many members then arrive; Clear allows the next log.
    if (!fullReported_) {
        fullReported_ = true;
        qCInfo(lcOnlineList) << "the online list holds" << kMaxRows << "members: members entering now get no row";
    }
}

bool OnlineList::AddRow(const std::string& account, const std::string& name, const std::string& teacherAccount)
{
    // The bound is checked against rows actually held, so a row freed by a leaver can be taken by
    // the next member who enters.
    if (onlineListWid_->count() >= kMaxRows)
        return false;
    auto* row = new OnLine(onlineListWid_);
    row->SetInfo(name, account, teacherAccount);
    auto* item = new QListWidgetItem(onlineListWid_);
    // The item's height comes from the row's size hint at the moment of insertion.
    item->setSizeHint(row->sizeHint());
    onlineListWid_->setItemWidget(item, row);
    return true;
}

void OnlineList::SetMembers(const QVector<OnlineMember>& members, const std::string& teacherAccount)
{
    // Counts only online members refused by the bound; members whose state is 0 are skipped and
    // not counted at all.
    int left = 0;
    for (const OnlineMember& member : members)
        if (member.online_state != 0 && !AddRow(member.account_id, member.nick, teacherAccount))
            ++left;
    // Added, not assigned, because SetMembers appends to whatever the list already holds.
    unlisted_ += left;
    if (left > 0)
        qCInfo(lcOnlineList) << "the online list holds" << kMaxRows << "members:" << left
                             << "members online get no row";
}

void OnlineList::Clear()
{
    onlineListWid_->clear();
    fullReported_ = false;
    unlisted_ = 0;
}

void OnlineList::RemoveMember(const std::string& account)
{
    for (int i = 0; i < onlineListWid_->count(); ++i) {
        QListWidgetItem* item = onlineListWid_->item(i);
        auto* row = qobject_cast<OnLine*>(onlineListWid_->itemWidget(item));
        // Only the first match goes, so a duplicate account keeps its other rows.
        if (row && row->Account() == account) {
            onlineListWid_->removeItemWidget(item);
            delete item;
            return;
        }
    }
    // No row for this account: the leaver is taken as one of the unlisted. For example, 500 rows
    // and 3 unlisted give 503, and such a leave gives 502. The guard keeps the count from going
    // below zero.
    if (unlisted_ > 0)
        --unlisted_;
}

int OnlineList::OnlineCount() const
{
    // For example, 500 rows and 12 unlisted members give 512.
    return onlineListWid_->count() + unlisted_;
}

QList<OnLine*> OnlineList::Rows() const
{
    QList<OnLine*> rows;
    for (int i = 0; i < onlineListWid_->count(); ++i)
        if (auto* row = qobject_cast<OnLine*>(onlineListWid_->itemWidget(onlineListWid_->item(i))))
            rows << row;
    return rows;
}
