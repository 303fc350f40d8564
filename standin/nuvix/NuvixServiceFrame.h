#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nuvix {

// What one frame from the classroom service says, read without the library's
// state: the reading of outside input on its own, so that it can be checked alone.
struct NuvixServiceFrame {
    enum class Kind {
        NotAnObject,   // not a JSON object (or refused by the parser)
        Dropped,       // an object the library has no use for; problem says why
        Reply,         // the answer to the call with seq
        Messages,      // received messages
        SessionEnded,  // kicked (signed in elsewhere) or signature expired
    };
    Kind kind = Kind::NotAnObject;
    std::string problem;  // Dropped: the log line
    // Reply.
    std::int64_t seq = 0;
    int code = 0;
    std::string desc;
    std::string dataJson;  // "data" as compact JSON; empty when absent
    // Messages: the message objects as one JSON array text (empty when none was an
    // object), and a log line per element that was dropped.
    std::string messagesJson;
    std::vector<std::string> droppedMessages;
    // SessionEnded.
    bool kicked = false;

    // Reads one frame's payload; never throws.
    static NuvixServiceFrame Read(const std::string& payload);
};

}  // namespace nuvix
