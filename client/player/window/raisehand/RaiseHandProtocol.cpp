#include "RaiseHandProtocol.h"

#include "GuardedJson.h"

#include <QString>

#include <json/json.h>

#include <cmath>
#include <cstdio>

namespace raisehand {

namespace {

void AppendEscapedUnit(std::string& out, unsigned unit)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\u%04x", unit & 0xffffu);
    out += buffer;
}

// A JSON string literal; characters outside ASCII go out as \u escapes (UTF-16
// units), as the teacher side's reader has always been given them.
std::string Quoted(const std::string& text)
{
    std::string out = "\"";
    const QString wide = QString::fromUtf8(text.data(), int(text.size()));
    for (const QChar c : wide) {
        const ushort unit = c.unicode();
        switch (unit) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (unit < 0x20 || unit > 0x7e)
                AppendEscapedUnit(out, unit);
            else
                out += char(unit);
        }
    }
    out += '"';
    return out;
}

std::string Text(const Json::Value& object, const char* key)
{
    const Json::Value& value = object[key];
    return value.isString() ? value.asString() : std::string();
}

}  // namespace

std::string WriteStudentMessage(const std::string& action, const std::string& studentId)
{
    std::string text = "{\n";
    text += "   " + Quoted("action") + " : " + Quoted(action) + ",\n";
    text += "   " + Quoted("type") + " : " + Quoted("interact class") + ",\n";
    text += "   " + Quoted("zantrel_student_id") + " : " + Quoted(studentId) + "\n";
    text += "}\n";
    return text;
}

TeacherMessage ReadTeacherMessage(const std::string& attachment)
{
    TeacherMessage message;
    Json::Value object;
    if (common::ReadJson(attachment, object, "Teacher's chat message", true) != common::JsonRead::Ok ||
        !object.isObject())
        return message;
    message.valid = true;
    const Json::Value& uid = object["zantrel_student_uid"];
    if (uid.isString()) {
        message.studentUid = uid.asString();
    } else if (uid.isNumeric() && !uid.isBool()) {
        const double number = uid.asDouble();
        if (std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 9.0e15)
            message.studentUid = QString::number(qint64(number)).toStdString();
        else
            message.valid = false;  // no student id reads like this one
    } else if (!uid.isNull()) {
        message.valid = false;  // an id of another kind addresses nobody we know
    }
    message.action = Text(object, "action");
    message.message = Text(object, "message");
    return message;
}

bool IsTeacherMessage(int messageType, const std::string& sender, const std::string& teacherAccount)
{
    return messageType == 100 && !teacherAccount.empty() && sender == teacherAccount;
}

TeacherStep DecideTeacherStep(const TeacherMessage& message, int handState, const std::string& ownUserId)
{
    if (!message.valid)
        return TeacherStep::Ignore;
    if (!message.studentUid.empty() && message.studentUid != ownUserId)
        return TeacherStep::Ignore;
    if (message.action == "accept" && handState == Requesting)
        return TeacherStep::Accept;
    if (message.action == "reject" && handState == Requesting)
        return TeacherStep::Reject;
    if (message.action == "kickout" && handState == InRoom)
        return TeacherStep::Kickout;
    return TeacherStep::StopTimer;
}

}  // namespace raisehand
