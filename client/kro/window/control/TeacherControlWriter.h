#pragma once

// Builds the teacher-control messages that the student sends to the class group:
// one JSON object each, as indented styled text with its members sorted by key.

#include <string>

namespace teacher_control_writer {

// {"type":"report name", "user_name", "photo", "to_user_id": teacher} after the join.
std::string ReportName(const std::string& userName, const std::string& photo, const std::string& teacherId);
// {"type":"Is Can Open Camera", "to_user_id": teacher}: asks to switch the camera on.
std::string CameraRequest(const std::string& teacherId);
// {"type":"enabledCamera", "check", "to_user_id":"all"}: the own camera went on or off.
std::string CameraState(bool on);
// {"type":"homework", "check", "to_user_id": teacher}: a picture uploaded (true) or deleted.
std::string Homework(bool uploaded, const std::string& teacherId);

}  // namespace teacher_control_writer
