#pragma once

// The one way the client reads JSON that comes from outside (peers' messages, the
// services' answers, the SDKs' callback texts, settings files): nesting past a bound
// is refused before any parser recurses into it, and no parser exception escapes.

#include <QByteArray>
#include <QJsonDocument>

#include <json/value.h>

#include "JsonNesting.h"

#include <string_view>

namespace common {

// Deepest nesting of arrays and objects accepted. Every text the client reads nests
// a few levels; the parsers recurse once per level and throw or overflow the stack
// far below what a peer can send in one message.
constexpr int kMaxJsonNesting = 64;

// How a reading ended. Malformed and TooDeep both mean "not a JSON text": callers
// treat them as they treat any malformed text.
enum class JsonRead {
    Ok,
    Malformed,  // not one JSON value (or the parser gave up with an exception)
    TooDeep,    // nested past kMaxJsonNesting; never parsed
};

// Reads text as one JSON value with jsoncpp (a comment is malformed, as it is for
// the other parsers and for NestingWithin; with failIfExtra, anything but blanks
// after the value is malformed). On anything but Ok, value is
// null. Refusals for depth and caught exceptions are logged with what (a short
// name of the text, e.g. "Teacher control message"); an ordinary syntax error is
// left to the caller, which knows whether it deserves a log line. Any thread.
JsonRead ReadJson(std::string_view text, Json::Value& value, const char* what, bool failIfExtra = false);

// The same with Qt's parser; document is null on anything but Ok.
JsonRead ReadJson(const QByteArray& text, QJsonDocument& document, const char* what);

// The log line for a text refused as too deep (or for a parser exception, with its
// message); for readers built on other parsers (GuardedRapidJson.h).
void LogRefusedJson(const char* what, JsonRead result, const char* detail = nullptr);

}  // namespace common
