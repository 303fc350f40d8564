#pragma once

// The chat panel of the classroom window: the student's line goes out from the
// input, which stays disabled with its send button until the answer; a line sent
// is shown as the student's bubble and leaves the input, a refused one stays in
// it; the lines of named members come in as their bubbles. The newest rows are
// kept (BoundedChatList). The words and names are ClassroomChat's.
//
// Use (GUI thread only). The chat and the form's widgets must outlive the panel.

#include "KroWindowForm.h"

#include <QObject>
#include <QString>

class BoundedChatList;
class ClassroomChat;

class ClassroomChatPanel : public QObject {
    Q_OBJECT

public:
    ClassroomChatPanel(ClassroomChat& chat, const KroWindowForm& form, QObject* parent = nullptr);

    // Sends the input's text; an empty input sends nothing and stays usable.
    void Send();
    // The answer to the line sent: code 0 shows it and clears the input.
    void Answered(int code);
    void ShowReceived(const QString& name, const QString& text);

private:
    void SetInputEnabled(bool enabled);
    void Append(QWidget* bubble);

    ClassroomChat& chat_;
    const KroWindowForm& form_;
    BoundedChatList* rows_;
};
