#pragma once

#include <QObject>
#include <QPointer>

class QListWidget;
class QWidget;

// Keeps a chat list (a list widget whose rows are message widgets) to its newest
// rows and scrolls it to the newest row at most once per event-loop turn: a list
// of every message ever received, laid out again for each new one, grows without
// bound and freezes the window under a flood. GUI thread only.
class BoundedChatList : public QObject {
    Q_OBJECT
public:
    // The newest rows a student can read back in a chat list: far more than anyone
    // scrolls back through in a lesson, and few enough that the rows' widgets (some
    // 90 KB a message in the player's two lists) stay a few tens of MB.
    static constexpr int kMaxRows = 300;

    // list: not owned; it must outlive this object (a child of the list or of its
    // window does).
    explicit BoundedChatList(QListWidget* list, int maxRows = kMaxRows, QObject* parent = nullptr);

    // Appends row (reparented into the list, which owns it from now on) as the last
    // row, with the row's size hint as the item's size. Past the bound the oldest
    // rows are deleted with their widgets; a student who scrolled up keeps seeing
    // the same rows.
    void Append(QWidget* row);
    // Scrolls to the newest row once the work of this event-loop turn is done;
    // every request made before then scrolls once.
    void ScrollToBottomSoon();
    // Scrolls to the newest row now (and drops a pending request).
    void ScrollToBottom();
    // Sets the vertical scroll position now (rows laid out first) and drops a
    // pending request to scroll to the newest row.
    void ScrollTo(int value);
    // Deletes every row with its widget; nothing emitted by the list's scroll bar.
    void Clear();

    int MaxRows() const { return maxRows_; }

private:
    void DropOldest(int rows);
    void FlushScroll();

    QPointer<QListWidget> list_;
    int maxRows_;
    bool scrollPending_ = false;
    bool boundReported_ = false;
};
