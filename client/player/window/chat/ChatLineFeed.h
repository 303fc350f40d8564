#pragma once

#include <QObject>

#include <deque>
#include <functional>
#include <string>

// One chat line as the player window shows it: sender name, time in seconds since
// 1970, text (UTF-8 texts from the chat room), teacher and own flags.
struct ChatLine {
    std::string name;
    int time = 0;
    std::string text;
    bool teacher = false;
    bool own = false;
};

// The chat lines received and not shown yet. Lines are shown a few at a time, at
// most kTurnBudgetMs of each event-loop turn, so that a flood of lines leaves the
// window responsive; only the newest maxWaiting lines wait (older ones would leave
// the bounded chat list before anyone could read them), so they never get a
// widget. GUI thread only.
class ChatLineFeed : public QObject {
    Q_OBJECT
public:
    static constexpr int kTurnBudgetMs = 10;
    using ShowLine = std::function<void(const ChatLine&)>;

    // show is called on the GUI thread for each line, oldest first.
    ChatLineFeed(int maxWaiting, ShowLine show, QObject* parent = nullptr);

    // The line is shown in this or one of the next event-loop turns, after every
    // line pushed before it.
    void Push(ChatLine line);
    // Shows every waiting line now: before a line that must come after them.
    void ShowAll();
    // Drops the waiting lines.
    void Clear();
    std::size_t Waiting() const { return waiting_.size(); }

private:
    void ShowSome();
    void Schedule();

    int maxWaiting_;
    ShowLine show_;
    std::deque<ChatLine> waiting_;
    bool scheduled_ = false;
    long dropped_ = 0;
};
