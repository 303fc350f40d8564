#pragma once

#include <string>
#include <vector>

#include <json/value.h>

namespace nuvix {

// What one event of the classroom service says, read without the library's state:
// the reading of outside input on its own, so that it can be checked alone.
// Replies are read by the library's session.
struct NuvixServiceFrame {
    enum class Kind {
        Dropped,       // an event the library has no use for; problem says why
        Messages,      // received messages
        SessionEnded,  // kicked (signed in elsewhere) or signature expired
    };
    Kind kind = Kind::Dropped;
    std::string problem;  // Dropped: the log line
    // Messages: the message objects as one JSON array text (empty when none was an
    // object), and a log line per element that was dropped.
    std::string messagesJson;
    std::vector<std::string> droppedMessages;
    // SessionEnded.
    bool kicked = false;

    // Reads the event frame (the whole frame, an object) named event; never throws.
    static NuvixServiceFrame Read(const std::string& event, const Json::Value& frame);
};

}  // namespace nuvix
