#pragma once

#include "web/DemoData.h"

namespace classroom {
class ClassroomService;
}

namespace school {

// Makes the classroom service ready for the chat rooms of the demo data's lessons:
// each lesson's chat room (its chat-room id as a decimal number) exists, with the
// lesson's teacher account as a fixed member that is in the room, driven through
// the service's control methods. Lessons without a numeric chat-room id or teacher
// account are skipped. Thread-safe as the service is; returns the rooms prepared.
class DemoChatRooms {
public:
    static int Prepare(classroom::ClassroomService& service, const DemoData& data);
};

}  // namespace school
