#pragma once

// The one reading of what the classroom service sends a stand-in library: replies
// to its calls and events, one JSON object per frame.

#include <cstdint>
#include <string>

#include <json/value.h>

namespace classroom::wire {

// The answer to one call ("op":"reply"). seq is the call's sequence number (1 or
// more), code the result code as the service sent it; desc is empty and data null
// when the reply has none.
struct ServiceReply {
    std::int64_t seq = 0;
    int code = 0;
    std::string desc;
    Json::Value data;
    bool linkLost = false;  // made by the library: the link ended before the service answered
};

struct ServiceFrame {
    enum class Kind {
        Dropped,  // nothing a library can use; problem is the log line
        Reply,
        Event,  // "op":"event": event names it (may be empty), value is the whole frame
    };
    Kind kind = Kind::Dropped;
    std::string problem;
    ServiceReply reply;
    std::string event;
    Json::Value value;

    // Reads one frame's payload strictly where the library keeps state: a reply
    // without a whole-number "seq" of 1 or more and a "code" that fits an int is
    // dropped, never taken for another answer. Never throws.
    static ServiceFrame Read(const std::string& payload);
};

}  // namespace classroom::wire
