#pragma once

// Members and kinds of the teacher-control messages that the teacher's client and
// the students' clients exchange as custom data in the class group.

namespace teacher_control_keys {

constexpr char kToUserId[] = "to_user_id";
constexpr char kType[] = "type";
constexpr char kCheck[] = "check";
constexpr char kUserList[] = "user_list";
constexpr char kUserId[] = "user_id";
constexpr char kUserName[] = "user_name";
constexpr char kVideoActive[] = "is_video_active";
constexpr char kPhoto[] = "photo";

constexpr char kToAll[] = "all";

// Sent by the teacher to every member.
constexpr char kUserNames[] = "username";
constexpr char kSwitchWhiteboard[] = "switch whiteboard";
constexpr char kSwitchScreenShare[] = "switch screenshare";
constexpr char kEnabledCamera[] = "enabledCamera";
// Sent by the teacher to one student.
constexpr char kWhiteboardControl[] = "whiteboard control";
constexpr char kCameraControl[] = "camera control";
constexpr char kMicControl[] = "mic control";
constexpr char kGetOut[] = "get out";
constexpr char kCanOpenCamera[] = "Is Can Open Camera";
// Sent by the student.
constexpr char kReportName[] = "report name";
constexpr char kHomework[] = "homework";

}  // namespace teacher_control_keys
