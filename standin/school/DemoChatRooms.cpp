/*
 * Creates one chat room for each distinct numeric chat-room id found in any lesson of the demo
 * data. The lesson's teacher account is the room's creator, a member and the one who enters it.
 * Returns how many rooms were prepared.
 */
#include "DemoChatRooms.h"

#include "classroom/ClassroomService.h"

#include <set>

namespace school {

int DemoChatRooms::Prepare(classroom::ClassroomService& service, const DemoData& data)
{
    std::set<qint64> prepared;
    for (const auto& student : data.students) {
        for (const auto& institution : student.institutions) {
            for (const auto& term : institution.terms) {
                for (const auto& lesson : term.lessons) {
                    bool ok = false;
                    const qint32 roomId = lesson.chatRoomId.trimmed().toInt(&ok, 10);
                    // Short-circuiting means an id that is not a base-10 32-bit number, or a
                    // lesson without a teacher, is skipped before insertion and so never counted.
                    // For a repeated id, the first lesson that names it decides the teacher.
                    if (!ok || lesson.teacherAccount.isEmpty() || !prepared.insert(roomId).second) {
                        continue;
                    }
                    const std::string teacher = lesson.teacherAccount.toStdString();
                    service.CreateChatRoom(roomId, teacher);
                    service.AddChatRoomMember(roomId, teacher, teacher, true);
                    service.EnterChatRoomAs(roomId, teacher);
                }
            }
        }
    }
    return static_cast<int>(prepared.size());
}

}  // namespace school
