#pragma once

// The classroom's group chat without widgets: the student's lines out, the lines
// of named members in, the names members are shown by, and the homework notices
// sent to the teacher. The window shows what the signals say.
//
// Use (GUI thread only). The manager given at construction must outlive the chat.
// A line from a member without a name (not in a member list yet) is not shown.

#include "KROManager.h"

#include <QMap>
#include <QObject>
#include <QString>

class ClassroomChat : public QObject {
    Q_OBJECT

public:
    ClassroomChat(KROManager* manager, const QString& teacherId, QObject* parent = nullptr);

    // Sends text to the class group; false (and nothing sent) when it is empty.
    // SendAnswered follows with the manager's result, on the GUI thread.
    bool Send(const QString& text);
    // A member's name for the chat; the teacher is shown as "老师" once joined.
    void SetName(const QString& userId, const QString& name);
    void TeacherJoined();
    // A group line arrived; MessageShown follows at once when its sender has a name.
    void Received(const QString& fromUserId, const QString& text);
    // Tells the teacher that a homework picture was uploaded or deleted.
    void HomeworkUploaded();
    void HomeworkDeleted();

signals:
    void SendAnswered(int code, const QString& desc);
    void MessageShown(const QString& name, const QString& text);

private:
    KROManager* manager_;
    QString teacherId_;
    QMap<QString, QString> displayNames_;
};
