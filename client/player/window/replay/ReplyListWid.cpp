/*
 * Builds the popup, a frameless translucent Qt::Popup holding a QListWidget in which each item
 * carries a ReplyWid row. SetSegments clears and rebuilds the rows, numbered from 1 with mm:ss
 * durations, and passes the player window to each row so the row can call it. Rows recovers the
 * rows from the item widgets, and SelectByNumber marks them. Each hide emits HideSignal, which the
 * holder uses to restore the bar.
 */
#include "ReplyListWid.h"

#include "ReplyWid.h"

#include <QHideEvent>
#include <QListWidget>
#include <QLoggingCategory>
#include <QVBoxLayout>

namespace {

Q_LOGGING_CATEGORY(lcReplyList, "classvue.player.replylist")

const char kStyleSheet[] =
    "#backWid{background-color:rgba(96,96,96,1);}"
    "#listWidget{background-color:rgba(80,80,80,1);color:white;}"
    "#listWidget::item{background:transparent;}"
    "#listWidget::item:hover{background-color:rgba(80,80,80,1);}"
    "QScrollBar:vertical{width:6px;background:transparent;margin:0;}"
    "QScrollBar::handle:vertical{background:rgba(162,162,162,1);border-radius:3px;min-height:20px;}"
    "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0;}"
    "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:transparent;}";

QString TwoDigits(int number)
{
    // The number is padded to at least two digits with '0': 7 gives "07" and 123 gives "123".
    return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

// Minutes within the hour and seconds: an hour or more is not shown.
QString Duration(int seconds)
{
    // For 3725 seconds: 3725 % 3600 = 125, 125 / 60 = 2 and 3725 % 60 = 5, which gives "02:05";
    // the hour is dropped.
    return TwoDigits(seconds % 3600 / 60) + QLatin1Char(':') + TwoDigits(seconds % 60);
}

}  // namespace

ReplyListWid::ReplyListWid(QObject* playerWindow, QWidget* parent) : QWidget(parent), playerWindow_(playerWindow)
{
    // As a Qt::Popup the list closes on a click outside it, and that close also reaches hideEvent.
    setWindowFlags(windowFlags() | Qt::Popup | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    BuildForm();
}

void ReplyListWid::BuildForm()
{
    setObjectName(QStringLiteral("ReplyListWid"));
    resize(152, 149);
    setStyleSheet(QString::fromUtf8(kStyleSheet));
    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* backWid = new QWidget(this);
    backWid->setObjectName(QStringLiteral("backWid"));
    backWid->setMinimumSize(152, 149);
    backWid->setAttribute(Qt::WA_StyledBackground);
    outer->addWidget(backWid);
    auto* column = new QVBoxLayout(backWid);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    listWidget_ = new QListWidget(backWid);
    listWidget_->setObjectName(QStringLiteral("listWidget"));
    listWidget_->setFrameShape(QFrame::NoFrame);
    listWidget_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listWidget_->setSpacing(1);
    column->addWidget(listWidget_);
}

void ReplyListWid::Clear()
{
    // clear() deletes the items and the row widgets placed in them.
    listWidget_->clear();
}

void ReplyListWid::SetSegments(const std::vector<VideoItem>& segments)
{
    Clear();
    // The limit is compared as size_t so a large list size is never compared against a signed int.
    if (segments.size() > std::size_t(kMaxSegments))
        qCInfo(lcReplyList) << "a replay of" << segments.size() << "segments: the list shows the first" << kMaxSegments;
    int number = 1;
    for (const VideoItem& segment : segments) {
        // Rows stop after kMaxSegments; the loop does not read the remaining segments.
        if (number > kMaxSegments)
            break;
        // The player window may already be gone, in which case data() is null; the row then skips
        // its call on press.
        auto* row = new ReplyWid(playerWindow_.data(), listWidget_);
        // Only row 1 starts selected, which matches the "01" that ReplaySegments::Start sets.
        row->SetInfo(TwoDigits(number), Duration(segment.value), segment.url, number == 1);
        auto* item = new QListWidgetItem(listWidget_);
        // The item takes the row's size hint so the list reserves the row's full height.
        item->setSizeHint(row->sizeHint());
        listWidget_->setItemWidget(item, row);
        ++number;
    }
}

void ReplyListWid::SelectByNumber(const QString& number)
{
    for (ReplyWid* row : Rows())
        row->SetSelected(row->Number() == number);
}

QList<ReplyWid*> ReplyListWid::Rows() const
{
    QList<ReplyWid*> rows;
    for (int i = 0; i < listWidget_->count(); ++i)
        if (auto* row = qobject_cast<ReplyWid*>(listWidget_->itemWidget(listWidget_->item(i))))
            rows << row;
    return rows;
}

void ReplyListWid::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // HideSignal fires on every hide, whether caused by Choose, by a mouse leave or by an outside
    // click.
    emit HideSignal();
}
