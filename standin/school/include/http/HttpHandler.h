#pragma once

#include "http/HttpReply.h"
#include "http/HttpRequest.h"

#include <functional>

namespace school {

// Answers one request. Runs on one of the server's threads, possibly on several at
// once, so it must be thread-safe; it must not wait for the GUI thread.
using HttpHandler = std::function<HttpReply(const HttpRequest&)>;

}  // namespace school
