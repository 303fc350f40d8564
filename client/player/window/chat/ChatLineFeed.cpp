/*
 * Queues incoming chat lines and hands them to the show callback over later event-loop turns, a
 * time-boxed batch per turn, so that a burst never blocks the GUI. Push appends and trims the
 * queue to the newest maxWaiting lines, counting the drops. Schedule keeps at most one zero-delay
 * turn posted. ShowSome drains until kTurnBudgetMs runs out and reschedules while lines remain.
 * ShowAll drains at once, and Clear empties the queue and the drop count.
 */
#include "ChatLineFeed.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTimer>

#include <utility>

namespace {

Q_LOGGING_CATEGORY(lcChatFeed, "classvue.player.chat")

}  // namespace

ChatLineFeed::ChatLineFeed(int maxWaiting, ShowLine show, QObject* parent)
    : QObject(parent),
      maxWaiting_(qMax(1, maxWaiting)),
      show_(std::move(show))
{
}

void ChatLineFeed::Push(ChatLine line)
{
    waiting_.push_back(std::move(line));
    // With maxWaiting 3 and three lines waiting, a fourth push pops the oldest and dropped_
    // becomes 1, so the newest lines always win.
    if (waiting_.size() > std::size_t(maxWaiting_)) {
        waiting_.pop_front();
        ++dropped_;
    }
    Schedule();
}

void ChatLineFeed::Schedule()
{
    if (scheduled_)
        return;
    scheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before ShowSome so that its own Schedule call for the leftover lines can post
        // the next turn.
        scheduled_ = false;
        ShowSome();
    });
}

void ChatLineFeed::ShowSome()
{
    QElapsedTimer clock;
    clock.start();
    // At least one line is shown per turn, because the elapsed time starts near 0; then lines are
    // shown until 10 ms have passed.
    while (!waiting_.empty() && clock.elapsed() < kTurnBudgetMs) {
        const ChatLine line = std::move(waiting_.front());
        waiting_.pop_front();
        show_(line);
    }
    if (!waiting_.empty()) {
        Schedule();
        return;
    }
    // The drop count is logged only once the backlog is fully shown, so one burst gives one log
    // line.
    if (dropped_ > 0) {
        qCInfo(lcChatFeed) << "a burst of chat lines came faster than they could be shown:" << dropped_
                           << "older lines dropped unseen";
        dropped_ = 0;
    }
}

void ChatLineFeed::ShowAll()
{
    while (!waiting_.empty()) {
        const ChatLine line = std::move(waiting_.front());
        waiting_.pop_front();
        show_(line);
    }
}

void ChatLineFeed::Clear()
{
    waiting_.clear();
    dropped_ = 0;
}
