#pragma once

#include "http/HttpRequest.h"

#include <httplib.h>

#include <string>

namespace school {

// Builds the recorded form of a request from the first bytes the connection read
// for it (request line and headers exactly as sent), how many it read in all and
// the library's parse of the body. Internal to HttpServer.
HttpRequest CaptureRequest(const std::string& raw, size_t consumed, const httplib::Request& parsed);

}  // namespace school
