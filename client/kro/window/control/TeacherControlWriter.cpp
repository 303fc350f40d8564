/*
 * Builds the JSON text of the messages a student sends. Each builder starts from Message(), which
 * sets the type and the target, then adds that kind's fields and serialises the object with
 * Styled().
 */
#include "TeacherControlWriter.h"

#include "TeacherControlKeys.h"

#include <json/json.h>

namespace teacher_control_writer {

namespace {

using namespace teacher_control_keys;

std::string Styled(const Json::Value& message)
{
    Json::StreamWriterBuilder builder;
    // A non-empty indentation makes the writer emit multi-line text. The receiver parses it as
    // JSON, so the layout carries no meaning.
    builder["indentation"] = "   ";
    return Json::writeString(builder, message);
}

Json::Value Message(const char* type, const std::string& to)
{
    Json::Value message(Json::objectValue);
    message[kType] = type;
    message[kToUserId] = to;
    return message;
}

}  // namespace

std::string ReportName(const std::string& userName, const std::string& photo, const std::string& teacherId)
{
    Json::Value message = Message(kReportName, teacherId);
    message[kUserName] = userName;
    message[kPhoto] = photo;
    return Styled(message);
}

std::string CameraRequest(const std::string& teacherId)
{
    return Styled(Message(kCanOpenCamera, teacherId));
}

std::string CameraState(bool on)
{
    // Camera state goes to "all", and every reader accepts enabledCamera from any sender.
    Json::Value message = Message(kEnabledCamera, kToAll);
    message[kCheck] = on;
    return Styled(message);
}

std::string Homework(bool uploaded, const std::string& teacherId)
{
    Json::Value message = Message(kHomework, teacherId);
    message[kCheck] = uploaded;
    return Styled(message);
}

}  // namespace teacher_control_writer
