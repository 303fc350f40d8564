#pragma once

#include "http/HttpReply.h"

#include <QByteArray>

#include <optional>

namespace school {

// How one route answers instead of (or on top of) its own handler. The fields
// combine: the delay runs first, then the answer is chosen.
struct RouteScript {
    int delayMs = 0;                       // wait this long before answering (cut short by stop)
    bool noAnswer = false;                 // never answer: hold the connection until the server stops,
                                           // then close it without a response
    int status = 0;                        // non-zero: answer this status, with the replacement's
                                           // body when there is one, else with an empty body
    bool malformed = false;                // answer the route's own reply with its body cut short
                                           // (a JSON object then lacks its end)
    std::optional<HttpReply> replacement;  // answer this instead of the route's own reply
    // Write exactly these bytes as the whole answer (status line, headers and body
    // as given, nothing added), then close the connection: for answers whose
    // framing a client must cope with (no length, a wrong length, odd headers).
    std::optional<QByteArray> rawAnswer;
};

}  // namespace school
