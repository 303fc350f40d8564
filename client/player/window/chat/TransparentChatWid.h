#pragma once

#include <QPointer>
#include <QWidget>

#include <string>

class BoundedChatList;
class ChatReturnBottomBtn;
class CustomWheelListWidget;

// The full-screen chat overlay: a translucent frameless window of one-line
// bubbles (FullImMessage). It follows the newest bubble unless the student has
// scrolled up; then a button leads back to the newest one. Deleted when closed.
// GUI thread only.
class TransparentChatWid : public QWidget {
    Q_OBJECT
public:
    explicit TransparentChatWid(QWidget* parent = nullptr);
    ~TransparentChatWid() override;

    // Appends the bubble "name: text" (UTF-8 texts, shown as plain text without
    // direction controls, a long name or text cut); a highlighted bubble (the student's own
    // line) is teal. Unless the return button is shown, the list scrolls to it once
    // this event-loop turn's work is done. Only the newest bubbles are kept
    // (BoundedChatList::kMaxRows).
    void AddMessage(const std::string& name, const std::string& text, bool highlighted);
    void ScrollToBottom();
    void HideReturnButton();
    // Scrolls to the bottom unless the student has scrolled up.
    void FollowBottom();
    // Deletes every bubble and hides the return button (a new lesson starts empty).
    void Clear();

private:
    void BuildForm();
    void OnScrollValue(int value);

    QWidget* backWid_ = nullptr;
    CustomWheelListWidget* msgList_ = nullptr;
    BoundedChatList* rows_ = nullptr;
    QPointer<ChatReturnBottomBtn> returnBtn_;
};
