/*
 * Joins a replay's segment list to the player window: it owns the ReplyListWid popup and keeps the
 * segment info and the number on show. The list appears when the mouse enters the window's list
 * button (through the event filter) or when the bar calls ShowBesideBar, and it hides when the
 * mouse leaves it. Each hide restores the bar's auto-hide. Start follows Set to pick the first
 * segment, and Choose compares numbers as the two-digit strings the rows show.
 */
#include "ReplaySegments.h"

#include "ReplyListBtn.h"
#include "ReplyListWid.h"
#include "VideoControl.h"
#include "VideoPlayerForm.h"

#include <QEvent>
#include <QLabel>
#include <QPoint>

ReplaySegments::ReplaySegments(QWidget* window, const VideoPlayerForm& form, VideoControl* bar, QObject* parent)
    : QObject(parent),
      window_(window),
      form_(form),
      bar_(bar)
{
    list_ = new ReplyListWid(window_, form_.videoWid);
    list_->hide();
    // The hover in eventFilter turns the full-screen bar's auto-hide off; every hide of the list
    // turns it back on.
    connect(list_, &ReplyListWid::HideSignal, this, [this] {
        if (bar_)
            bar_->SetAutoHide(true);
    });
    form_.replyListBtn->installEventFilter(this);
    list_->installEventFilter(this);
}

ReplaySegments::~ReplaySegments()
{
    // Its destruction sends it events of its own, which must not reach this
    // filter half-destroyed.
    if (list_)
        list_->removeEventFilter(this);
    delete list_;
}

void ReplaySegments::Set(const ReplyListInfo& segments)
{
    segments_ = segments;
    // The buttons show for any count other than one, an empty list included.
    const bool several = segments_.segments.size() != 1;
    form_.replyListWid->setVisible(several);
    bar_->ShowReplyList(several);
    list_->SetSegments(segments_.segments);
}

QString ReplaySegments::Start()
{
    // The current number becomes "01" even when there are no segments, and the address is then
    // empty.
    current_ = QStringLiteral("%1").arg(1, 2, 10, QLatin1Char('0'));
    if (segments_.segments.empty())
        return QString();
    return QString::fromStdString(segments_.segments.front().url);
}

bool ReplaySegments::Choose(const QString& number)
{
    list_->hide();
    // The list hides first, even when the number is unchanged.
    if (number == current_)
        return false;
    current_ = number;
    list_->SelectByNumber(number);
    return true;
}

void ReplaySegments::ShowBesideBar(const QPoint& pos)
{
    // The list is a popup, so the window's position is added to get screen coordinates. With pos
    // (300, 10), the window at (100, 50), video height 720, list height 149 and bar 60: x = 420
    // and y = 10 + 720 + 50 - 74 - 60 - 20 = 626.
    list_->move(pos.x() + window_->x() + 20,
                pos.y() + form_.videoWid->height() + window_->y() - list_->height() / 2 - bar_->height() - 20);
    list_->show();
}

bool ReplaySegments::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == form_.replyListBtn && event->type() == QEvent::Enter) {
        bar_->SetAutoHide(false);
        // The list is placed 20 px to the right of the three time labels, in screen coordinates,
        // and centred vertically about 20 px above the bottom bar.
        const int x = form_.separatorLab->width() + form_.totalTimeLab->width() + form_.currentTimeLab->width() +
                      form_.timeWid->x() + window_->x() + 20;
        const int y = form_.timeWid->y() + form_.videoWid->height() + window_->y() - list_->height() / 2 -
                      form_.videoBottomWid->height() - 20;
        list_->move(x, y);
        list_->show();
    } else if (watched == list_ && event->type() == QEvent::Leave) {
        list_->hide();
    }
    // The event always passes on, so the button and the list still get their own hover handling.
    return QObject::eventFilter(watched, event);
}
