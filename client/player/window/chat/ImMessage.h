#pragma once

#include <QWidget>

#include <string>

class QGridLayout;
class QLabel;
class QTextEdit;

// One chat line in the chat list beside the video: the sender's name, a teacher
// badge, the time and the message in a bubble that grows with its text. Every
// text is shown as plain text. GUI thread only.
class ImMessage : public QWidget {
    Q_OBJECT
public:
    explicit ImMessage(QWidget* parent = nullptr);

    // name and text are UTF-8, shown without direction controls, the name cut past
    // kMaxNameChars (ShownMemberName) and the text past kMaxChatTextChars
    // (ShownChatText); time is in seconds since 1970 and shown in
    // local time as "MM-dd hh:mm". own gives the bubble the teal look; teacher shows the
    // badge. Show the widget first so that its bubble has its final width.
    void SetMessage(const std::string& name, const int& time, const std::string& text, bool teacher, bool own);

    // The text as shown.
    QString Message() const { return message_; }

public slots:
    // Fits the bubble's height to its document.
    void textAreaChanged();

private:
    void BuildForm();

    QString message_;
    QLabel* userName_ = nullptr;
    QLabel* logo_ = nullptr;
    QLabel* timeLab_ = nullptr;
    QTextEdit* msgContent_ = nullptr;
    QGridLayout* messageContent_ = nullptr;
};
