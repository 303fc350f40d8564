#pragma once

#include "web/DemoData.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace classroom {
class ClassroomService;
}

namespace school {

// The teacher of every demo lesson on now, so that a demo lesson lives. It acts
// only through the classroom service's control methods, on a thread of its own:
//
// - small classes: the teacher is in the lesson's audio/video room with the camera
//   and microphone on; once a student is in the class group it announces the
//   members ("username", the teacher's camera on), and then, in a cycle, draws a
//   stroke on the board now and then, writes in the group chat, grants and later
//   withdraws drawing ("whiteboard control" to each student) and switches to
//   screen share ("switch screenshare", its screen published) and back ("switch
//   whiteboard");
// - live lessons: a few students are in the chat room with the teacher, and the
//   teacher and the students write in turn;
// - live lessons with raise-hand: the teacher is in the lesson's audio/video room
//   with the camera on and accepts a raised hand ("request") a few ticks after it
//   arrived in the chat room, unless taken back first ("cancel", "exit room").
//   A hand belongs to the message's sender: one naming another student is ignored.
//
// Recorded lessons and replays need no teacher. Start() once; Stop() (or the
// destructor) ends the thread and takes the teacher and the students out of the
// rooms. Thread-safe as the service is.
class DemoTeacher {
public:
    // How fast the lessons live: one tick is tickMs, the periods are in ticks.
    struct Timing {
        int tickMs = 1000;
        int strokeEvery = 6;
        int groupTextEvery = 9;
        int chatEvery = 4;
        int acceptAfter = 3;
        // The small-class cycle: drawing granted at grantAt, withdrawn at
        // withdrawAt, screen share from shareAt to shareEndAt; then it repeats.
        int cycle = 60;
        int grantAt = 12;
        int withdrawAt = 32;
        int shareAt = 40;
        int shareEndAt = 52;
    };

    DemoTeacher(classroom::ClassroomService& service, const DemoData& data);
    DemoTeacher(classroom::ClassroomService& service, const DemoData& data, const Timing& timing);
    ~DemoTeacher();
    DemoTeacher(const DemoTeacher&) = delete;
    DemoTeacher& operator=(const DemoTeacher&) = delete;

    void Start();
    void Stop();

    // The student accounts that sit in every live lesson's chat room.
    static std::vector<std::string> DemoClassmates();

private:
    struct SmallClass {
        std::string teacher;
        std::string group;
        std::uint32_t room = 0;
        std::set<std::string> announced;  // students the teacher has named to the class
        int ticksWithStudents = 0;
    };
    struct LiveLesson {
        std::int64_t chatRoom = 0;
        std::string teacherAccount;
        std::string teacherUserId;
        std::uint32_t room = 0;
        bool raiseHand = false;
        std::uint64_t inboxSeen = 0;                // frames of the teacher's inbox already read
        std::map<std::string, int> pendingAccepts;  // student user id -> ticks until the answer
    };

    void Run();
    void EnterRooms();
    void LeaveRooms();
    void TickSmallClass(SmallClass& lesson, int tick);
    void TickLiveLesson(LiveLesson& lesson, int tick);
    std::vector<std::string> StudentsIn(const SmallClass& lesson) const;
    std::string NameOf(const std::string& uid) const;

    classroom::ClassroomService& service_;
    const DemoData data_;
    const Timing timing_;
    std::vector<SmallClass> smallClasses_;
    std::vector<LiveLesson> liveLessons_;

    std::mutex lock_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace school
