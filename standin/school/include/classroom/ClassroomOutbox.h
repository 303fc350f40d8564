#pragma once

// What a classroom request or control call produces: the answer to the caller and
// the frames that go out to other connections once the service's lock is released.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <json/value.h>

namespace classroom {

struct Outgoing {
    Outgoing() = default;
    Outgoing(std::uint64_t to, std::string text, bool close) : connection(to), frame(std::move(text)), closeAfter(close)
    {
    }
    Outgoing(std::uint64_t to, std::shared_ptr<const Json::Value> shared) : connection(to), value(std::move(shared)) {}

    std::uint64_t connection = 0;
    std::string frame;
    bool closeAfter = false;  // end the connection once the frame is written
    // When set (and frame empty), the frame is this value, written once the lock is
    // released and once for all the items that share it: a large frame that goes to
    // many costs the lock neither its writing nor a copy per connection.
    std::shared_ptr<const Json::Value> value;
};

using Outbox = std::vector<Outgoing>;

struct ClassroomReply {
    int code = 0;
    std::string desc;
    Json::Value data;
    bool closeAfter = false;  // end the caller's connection after the reply
    // The caller asked too often: its next requests wait unread this long.
    std::chrono::milliseconds restFor{0};
};

// An event frame {"op":"event","event":name}.
Json::Value EventFrame(const char* name);

// Current Unix time in seconds.
std::int64_t UnixNow();

}  // namespace classroom
