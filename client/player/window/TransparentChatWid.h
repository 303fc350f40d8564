#pragma once

#include <QPointer>
#include <QWidget>

#include <string>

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

    // Appends the bubble "name: text" (UTF-8 texts, shown as plain text); a
    // highlighted bubble (the student's own line) is teal. Scrolls to it unless
    // the return button is shown.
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
    QPointer<ChatReturnBottomBtn> returnBtn_;
};
