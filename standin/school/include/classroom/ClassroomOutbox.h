#pragma once

// What a classroom request or control call produces: the answer to the caller and
// the frames that go out to other connections once the service's lock is released.

#include <cstdint>
#include <string>
#include <vector>

#include <json/value.h>

namespace classroom {

struct Outgoing {
    std::uint64_t connection = 0;
    std::string frame;
    bool closeAfter = false;  // end the connection once the frame is written
};

using Outbox = std::vector<Outgoing>;

struct ClassroomReply {
    int code = 0;
    std::string desc;
    Json::Value data;
    bool closeAfter = false;  // end the caller's connection after the reply
};

// An event frame {"op":"event","event":name}.
Json::Value EventFrame(const char* name);

// Current Unix time in seconds.
std::int64_t UnixNow();

}  // namespace classroom
