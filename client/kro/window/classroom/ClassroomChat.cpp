/*
 * Connects the student's chat actions to the manager and turns the manager's group traffic into
 * signals. Send passes UTF-8 text to the manager and re-emits its answer as SendAnswered on the
 * chat's own thread. Received looks the sender up in displayNames_, which SetName and
 * TeacherJoined fill, so a line that arrives before its sender has a name is dropped.
 */
#include "ClassroomChat.h"

#include "OutsideText.h"
#include "TeacherControlWriter.h"

#include <glog/logging.h>

#include <QPointer>

namespace {

std::string Utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

}  // namespace

ClassroomChat::ClassroomChat(KROManager* manager, const QString& teacherId, QObject* parent)
    : QObject(parent),
      manager_(manager),
      teacherId_(teacherId)
{
}

bool ClassroomChat::Send(const QString& text)
{
    if (text.isEmpty())
        return false;
    // The guard lets an answer that comes late find the chat already deleted; the callback then
    // does nothing.
    QPointer<ClassroomChat> self(this);
    manager_->SendGroupTextMessage(Utf8(text), [self](KROModule, int32_t code, const std::string& desc) {
        if (!self)
            return;
        // The description is copied: the result may come from another thread.
        const QString description = QString::fromStdString(desc);
        // The answer is queued to the chat's thread, or delivered directly when it already runs
        // there; the copied description goes with it.
        QMetaObject::invokeMethod(
            self.data(),
            [self, code, description] {
                if (self)
                    emit self->SendAnswered(code, description);
            },
            Qt::AutoConnection);
    });
    return true;
}

void ClassroomChat::SetName(const QString& userId, const QString& name)
{
    // Kept as shown: a name of megabytes is not kept whole.
    displayNames_.insert(userId, ShownMemberName(name));
}

void ClassroomChat::TeacherJoined()
{
    // QMap::insert replaces: this overwrites any name SetName gave the teacher's id, and a later
    // SetName for that id overwrites this one.
    displayNames_.insert(teacherId_, QStringLiteral("老师"));
}

void ClassroomChat::Received(const QString& fromUserId, const QString& text)
{
    const auto name = displayNames_.constFind(fromUserId);
    if (name == displayNames_.constEnd())
        return;
    emit MessageShown(name.value(), text);
}

void ClassroomChat::HomeworkUploaded()
{
    LOG(INFO) << "upload homework";
    manager_->SendGroupCustomMessage(teacher_control_writer::Homework(true, Utf8(teacherId_)), KROCallback());
}

void ClassroomChat::HomeworkDeleted()
{
    LOG(INFO) << "delete homework";
    manager_->SendGroupCustomMessage(teacher_control_writer::Homework(false, Utf8(teacherId_)), KROCallback());
}
