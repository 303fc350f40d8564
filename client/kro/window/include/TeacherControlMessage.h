#pragma once

// One received teacher-control message as the classroom window acts on it.

#include <string>
#include <vector>

struct TeacherControlMember {
    std::string userId;
    std::string userName;
    bool videoActive = false;
    std::string photo;  // an http or https URL, or empty
};

struct TeacherControlMessage {
    enum class Kind {
        Ignored,            // not for this student, unknown, malformed or from a wrong sender
        UserList,           // "username": the members in `members`
        SwitchWhiteboard,   // show the board page
        SwitchScreenShare,  // show the sender's screen share
        EnabledCamera,      // the sender's camera went on or off (`check`)
        WhiteboardControl,  // drawing permission (`check`)
        CameraControl,      // camera permission (`check`)
        MicControl,         // microphone permission (`check`)
        GetOut,             // the teacher removes this student
        CameraAnswer,       // the teacher's answer to a camera request (`check`)
    };

    Kind kind = Kind::Ignored;
    std::string fromUserId;
    bool check = false;
    std::vector<TeacherControlMember> members;
};
