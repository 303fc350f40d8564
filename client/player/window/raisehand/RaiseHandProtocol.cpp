/*
 * Builds the student's raise-hand message as hand-written JSON text, reads the teacher's reply,
 * and decides what that reply asks of the current hand state. WriteStudentMessage lays out a fixed
 * three-member object, passing every key and value through Quoted, which escapes by UTF-16 unit.
 * ReadTeacherMessage parses the attachment into a TeacherMessage. DecideTeacherStep takes that
 * message's valid flag, student uid and action, together with the hand state, and picks one step.
 * IsTeacherMessage checks a chat message's type and sender against the teacher's account.
 */
#include "RaiseHandProtocol.h"

#include "GuardedJson.h"
#include "JsonMembers.h"

#include <QString>

#include <json/json.h>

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
            // Control units without a short escape, and every unit from 0x7f upward, go out
            // escaped; printable ASCII is copied as is.
            if (unit < 0x20 || unit > 0x7e)
                AppendEscapedUnit(out, unit);
            else
                out += char(unit);
        }
    }
    out += '"';
    return out;
}

}  // namespace

std::string WriteStudentMessage(const std::string& action, const std::string& studentId)
{
    // The layout is fixed: a three-space indent, " : " between key and value, and a constant type
    // value.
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
    // On a parse failure or a non-object, the message goes back as constructed, with valid never
    // set here.
    if (common::ReadJson(attachment, object, "Teacher's chat message", true) != common::JsonRead::Ok ||
        !object.isObject())
        return message;
    message.valid = true;
    const Json::Value& uid = common::Member(object, "zantrel_student_uid");
    std::int64_t number = 0;
    // A numeric uid is turned into decimal text so it compares with the own user id as a string:
    // 12345 becomes "12345". A string uid is kept as it is. An absent or null uid leaves
    // studentUid empty.
    if (common::ToInt64(uid, number))
        message.studentUid = std::to_string(number);
    else if (!uid.isNull() && !common::ToString(uid, message.studentUid))
        message.valid = false;  // an id of another kind (a fraction, a boolean, ...) addresses nobody we know
    message.action = common::StringMember(object, "action");
    message.message = common::StringMember(object, "message");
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
    // An empty studentUid passes this check, so such a message is treated as addressed to this
    // student.
    if (!message.studentUid.empty() && message.studentUid != ownUserId)
        return TeacherStep::Ignore;
    if (message.action == "accept" && handState == Requesting)
        return TeacherStep::Accept;
    if (message.action == "reject" && handState == Requesting)
        return TeacherStep::Reject;
    if (message.action == "kickout" && handState == InRoom)
        return TeacherStep::Kickout;
    // Any other valid message for this student ends here, such as "accept" while idle or an
    // unknown action.
    return TeacherStep::StopTimer;
}

}  // namespace raisehand
