#pragma once

// The receive path of the classroom manager: reads one received message array (the
// instant-messaging library's JSON text) and reports what it holds to a sink.
//
// Lenient by design: a text that is not a JSON array is ignored whole; a message
// that is not an object, or an element that is not an object, is skipped; a
// missing or mistyped member reads as empty text or 0, as JsonMembers.h says (so
// an element without a type is a text element, and "elem_type" 3.0 is a custom one). Group messages count only for the class group; custom
// elements of the class group tagged for the board data sync or the offline record
// information belong to those channels and reach nobody here. Group tips and group
// reports are the service's own: read only from a message without a sender (the
// service names the member on every message a member sends), ignored with a log
// line from anyone else.

#include "ClassroomMessageSink.h"

#include <string>

class ClassroomMessageReader {
public:
    // groupId: the class group of the current join; ownUserId: the signed-in user.
    ClassroomMessageReader(std::string groupId, std::string ownUserId);

    void Read(const std::string& jsonMsgArray, ClassroomMessageSink& sink) const;

private:
    bool IsClassGroup(const std::string& groupId) const;

    std::string groupId_;
    std::string ownUserId_;
};
