/*
 * Walks every lesson of the demo data and handles each small class. It signs the class's teacher
 * in to the classroom service when that teacher is not online, then asks the service to create the
 * class group with the teacher as owner. Answers of 0 are counted. "Group id in use" comes on a
 * rerun, or when two lessons share a room, and passes silently; any other code is logged.
 */
#include "DemoClassGroups.h"

#include "classroom/ClassroomService.h"

#include <QLoggingCategory>

namespace school {

namespace {

Q_LOGGING_CATEGORY(lcClassGroups, "school.classgroups", QtInfoMsg)

// The classroom service's "group id in use" answer.
constexpr int kGroupIdInUse = 10021;

}  // namespace

QString DemoClassGroups::GroupIdOf(const DemoData::Lesson& lesson)
{
    bool ok = false;
    // The text is trimmed, then read as a base-10 32-bit number. So " 0042 " gives "42", while
    // "42a" or a value beyond 32 bits gives an empty id.
    const qint32 classId = lesson.roomId.trimmed().toInt(&ok, 10);
    return ok ? QString::number(classId) : QString();
}

int DemoClassGroups::Prepare(classroom::ClassroomService& service, const DemoData& data)
{
    int created = 0;
    for (const auto& student : data.students) {
        for (const auto& institution : student.institutions) {
            for (const auto& term : institution.terms) {
                for (const auto& lesson : term.lessons) {
                    if (lesson.courseType != DemoData::SmallClass) {
                        continue;
                    }
                    const QString groupId = GroupIdOf(lesson);
                    if (groupId.isEmpty() || lesson.teacherUserId.isEmpty()) {
                        qCWarning(lcClassGroups).noquote()
                            << "small class" << lesson.scheduleId
                            << "has no numeric room id or no teacher; no class group made";
                        continue;
                    }
                    const std::string teacher = lesson.teacherUserId.toStdString();
                    // A teacher who is already online, for example from a client, is left in that
                    // session rather than signed in again.
                    if (!service.IsOnline(teacher)) {
                        service.SignIn(teacher);
                    }
                    const int code = service.CreateGroup(teacher, groupId.toStdString());
                    if (code == 0) {
                        ++created;
                    } else if (code != kGroupIdInUse) {
                        qCWarning(lcClassGroups).noquote() << "class group" << groupId << "of small class"
                                                           << lesson.scheduleId << "not made: code" << code;
                    }
                }
            }
        }
    }
    return created;
}

}  // namespace school
