#pragma once

#include <QWidget>

class QLabel;
class QTextEdit;

// One message of the classroom's group chat: the time "hh:mm", the sender's name
// and the text, in a 210 px wide bubble that grows with its text (no scroll bar).
// Names and texts are shown as plain text, without direction controls, a text
// cut past kMaxChatTextChars (ShownChatText), a name past kMaxNameChars
// (ShownMemberName) before its own cut. GUI thread only.
class KroImMessage : public QWidget {
    Q_OBJECT
public:
    explicit KroImMessage(QWidget* parent = nullptr);

    // A message of another participant; a name longer than 5 characters shows its
    // first 5 and "...".
    void SetRecvMessage(const QString& senderName, const QString& text);
    // The student's own message, under the name "我", in the accent colour.
    void SetSendMessage(const QString& text);

public slots:
    // Fits the text's height to its content (+10 px) on every change.
    void textAreaChanged();

private:
    void BuildForm();
    void AppendPlainText(const QString& text);

    QLabel* timeLab_ = nullptr;
    QLabel* usernameLab_ = nullptr;
    QTextEdit* msgEdit_ = nullptr;
};
