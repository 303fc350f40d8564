#pragma once

// Reads the custom data of a class-group message as a teacher-control message.
//
// The payload is one JSON object with "to_user_id", "type" and, for some kinds,
// "check". Kinds addressed to "all" are "username", "switch whiteboard",
// "switch screenshare" and "enabledCamera"; kinds addressed to this student are
// "whiteboard control", "camera control", "mic control", "get out" and
// "Is Can Open Camera". Anything else, or a kind under the wrong addressee, is
// ignored silently. Every kind but "enabledCamera" acts only when sent by the
// teacher; from anyone else it is ignored with a log line ("enabledCamera" tells
// about its own sender's camera and is taken from anyone).
//
// Members are read as JsonMembers.h says, a member of the wrong JSON type as if it
// were missing: "check" and "is_video_active" are false unless true or a number
// other than zero; texts are empty; a "user_list" that is not an array holds
// nobody, and its elements that are not objects or have no user id are skipped. A
// photo that is not an http or https URL with a host (WebAddress.h) reads as empty.

#include "TeacherControlMessage.h"

#include <string>

class TeacherControlReader {
public:
    // ownUserId: the signed-in student; teacherId: the class's teacher (when empty,
    // no teacher-only kind is taken from anyone).
    TeacherControlReader(std::string ownUserId, std::string teacherId);

    TeacherControlMessage Read(const std::string& fromUserId, const std::string& data) const;

private:
    std::string ownUserId_;
    std::string teacherId_;
};
