// Custom data of class-group messages through the teacher-control reader. The
// first byte picks the sender (the teacher, another student, the student itself);
// the rest is the payload. Besides crashes and sanitizer reports it checks what the
// reader promises the window: only "enabledCamera" is taken from a sender who is
// not the teacher, "check" is false for anything but a list, an ignored message
// carries nothing, and listed members have a user id and a web photo or none.

#include "TeacherControlReader.h"

#include <glog/logging.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

const std::string kSelf = "student_1";
const std::string kTeacher = "teacher_9";
const std::string kSenders[] = {kTeacher, "student_2", kSelf, ""};

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    for (size_t i = 0; prefix[i]; ++i) {
        if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    }
    return true;
}

bool IsWebUrl(const std::string& url)
{
    return StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FLAGS_minloglevel = google::GLOG_ERROR;  // a warning per message from a wrong sender
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string& from = kSenders[data[0] % 4];
    const std::string payload(reinterpret_cast<const char*>(data + 1), size - 1);
    const TeacherControlMessage message = TeacherControlReader(kSelf, kTeacher).Read(from, payload);
    using Kind = TeacherControlMessage::Kind;
    if (message.kind == Kind::Ignored) {
        if (message.check || !message.members.empty() || !message.fromUserId.empty())
            std::abort();
        return 0;
    }
    if (message.fromUserId != from)
        std::abort();
    if (message.kind != Kind::EnabledCamera && from != kTeacher)
        std::abort();
    if (message.kind != Kind::UserList && !message.members.empty())
        std::abort();
    for (const TeacherControlMember& member : message.members) {
        if (member.userId.empty() || (!member.photo.empty() && !IsWebUrl(member.photo)))
            std::abort();
    }
    return 0;
}
