#pragma once

// The raise-hand messages of a live lesson with raise-hand: custom messages
// (type 100) of the lesson's chat room between the student's player and the
// teacher's side, which is not ours and shares only this wire format. No widgets,
// no threads: the player window reads and writes through these functions.

#include <string>

namespace raisehand {

// The raise-hand states: the one enumeration the session keeps and the window's
// and the full-screen bar's buttons show. Off is a button that cannot raise a hand.
enum HandState { Off = 0, Idle = 1, Requesting = 2, InRoom = 3 };

// The student's message text for action ("request", "cancel", "exit room"): the
// members "action", "type" ("interact class") and "zantrel_student_id", in that
// order, one per line indented by three spaces, as the teacher side has always
// received it (a styled JSON layout, every line ending with a newline).
std::string WriteStudentMessage(const std::string& action, const std::string& studentId);

// A teacher message as read from its attachment. Read leniently (JsonMembers.h):
// "action" and "message" of another type than text read as empty; a whole number
// within the 64-bit range as "zantrel_student_uid" reads as its decimal text, and
// a uid of any other type but null addresses nobody (the message is not valid).
struct TeacherMessage {
    bool valid = false;      // the attachment was a JSON object
    std::string studentUid;  // "zantrel_student_uid": empty addresses every student
    std::string action;      // "action": "accept", "reject", "kickout", ...
    std::string message;     // "message": the reason of a "reject" (UTF-8)
};
TeacherMessage ReadTeacherMessage(const std::string& attachment);

// Whether a chat-room message may act as a teacher message: a custom message whose
// sender is the lesson's teacher account, and that account is known.
bool IsTeacherMessage(int messageType, const std::string& sender, const std::string& teacherAccount);

// What the student's window does with a teacher message.
enum class TeacherStep {
    Ignore,     // not for this student or not readable: nothing at all
    StopTimer,  // addressed, but the action does not fit the state: only the time-out stops
    Accept,     // enter the audio/video room (and stop the time-out)
    Reject,     // show the reason, back to idle (and stop the time-out)
    Kickout,    // leave the audio/video room (and stop the time-out)
};
TeacherStep DecideTeacherStep(const TeacherMessage& message, int handState, const std::string& ownUserId);

}  // namespace raisehand
