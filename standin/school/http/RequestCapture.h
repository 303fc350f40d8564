#pragma once

#include "http/HttpRequest.h"

#include <httplib.h>

#include <string>

namespace school {

// Builds the recorded form of a request from the bytes the connection read for it
// (request line and headers exactly as sent) and the library's parse of the body.
// Internal to HttpServer.
HttpRequest CaptureRequest(const std::string& raw, const httplib::Request& parsed);

}  // namespace school
