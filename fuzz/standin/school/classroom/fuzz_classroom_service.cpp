// The classroom service's request handling, fed whole frames by peers that have
// signed in with valid signatures, so that group, message and room operations are
// reached.
//
// Input: one frame per line. A line may start with "<n> " to come from connection
// n (1: signed in to instant messaging as student_1, 2: in room 1041 as student_1,
// 3: not signed in, 4: a fresh connection); otherwise it comes from connection 1.
// "@sig@" in a line stands for a valid signature of student_2, "@sig1@" for one of
// student_1. The teacher_1 driven locally owns group "1041" and sits in room 1041.

#include "AvRooms.h"
#include "ClassroomOutbox.h"
#include "ClassroomRequests.h"
#include "ImRouter.h"
#include "SettingsDefaults.h"
#include "UserSigner.h"
#include "wire/Wire.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace wire = classroom::wire;

namespace {

constexpr std::int64_t kAppId = settings_defaults::kCloudAppId;

const classroom::UserSigner& Signer()
{
    static const classroom::UserSigner* signer = new classroom::UserSigner;
    return *signer;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

void Handle(classroom::ClassroomRequests& requests, std::uint64_t connection, const std::string& line)
{
    Json::Value request;
    if (!classroom::ClassroomRequests::Read(connection, line, request))
        return;
    classroom::Outbox out;
    requests.Handle(connection, request, out);
}

std::string Login(const char* op, const std::string& user, int seq)
{
    Json::Value request(Json::objectValue);
    request["op"] = op;
    request["seq"] = seq;
    request["user_id"] = user;
    request["user_sig"] = Signer().Make(user, 600);
    request["sdk_app_id"] = Json::Int64(kAppId);
    request["room_id"] = 1041;
    request["video"] = true;
    return wire::WriteCompact(request);
}

// The state every input starts from, made once: copying it is far cheaper than
// signing in anew for each input.
struct Start {
    Start() : im(Signer(), kAppId), av(Signer(), kAppId)
    {
        classroom::ClassroomRequests requests(im, av);
        classroom::Outbox out;
        im.SignInLocal("teacher_1", out);
        Json::Value group(Json::objectValue);
        group["create_group_param_group_id"] = "1041";
        im.CreateGroup("teacher_1", group);
        av.EnterLocal("teacher_1", 1041, out);
        Handle(requests, 1, Login("im_login", "student_1", 1));
        im.JoinGroup("student_1", "1041", out);
        Handle(requests, 2, Login("av_enter", "student_1", 1));
        if (im.UserOf(1) != "student_1" || av.UserOf(2) != "student_1")
            __builtin_trap();  // the target would miss everything behind sign-in
        sig1 = Signer().Make("student_1", 600);
        sig2 = Signer().Make("student_2", 600);
    }

    classroom::ImRouter im;
    classroom::AvRooms av;
    std::string sig1;
    std::string sig2;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const Start* const start = new Start;
    classroom::ImRouter im(start->im);
    classroom::AvRooms av(start->av);
    classroom::ClassroomRequests requests(im, av);
    classroom::Outbox out;
    const std::string& sig1 = start->sig1;
    const std::string& sig2 = start->sig2;
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::size_t next = 0;
    while (next <= input.size()) {
        std::size_t end = input.find('\n', next);
        if (end == std::string::npos)
            end = input.size();
        std::string line = input.substr(next, end - next);
        next = end + 1;
        std::uint64_t connection = 1;
        if (line.size() >= 2 && line[0] >= '1' && line[0] <= '4' && line[1] == ' ') {
            connection = std::uint64_t(line[0] - '0');
            line.erase(0, 2);
        }
        ReplaceAll(line, "@sig1@", sig1);
        ReplaceAll(line, "@sig@", sig2);
        Handle(requests, connection, line);
    }
    // Every peer goes away; nothing may be left half-done.
    for (std::uint64_t connection = 1; connection <= 4; ++connection) {
        im.Disconnected(connection);
        av.Disconnected(connection, out);
    }
    requests.TakeHeld();
    return 0;
}
