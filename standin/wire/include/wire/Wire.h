#pragma once

// Framing of the classroom protocol: every frame is a 4-byte big-endian length
// followed by that many bytes of UTF-8 JSON (one object). Shared by the classroom
// service and by the stand-in libraries that talk to it.

#include <cstdint>
#include <string>

#include <json/value.h>

namespace classroom::wire {

// Largest frame either side accepts; a longer announced length ends the connection.
constexpr std::uint32_t kMaxFrameBytes = 16u * 1024u * 1024u;

// Writes one frame; blocks until written. False when the socket failed.
// Callers serialise writes to one socket themselves.
bool WriteFrame(int fd, const std::string& payload);

// The bytes of one frame (length prefix and payload); empty when the payload is
// longer than kMaxFrameBytes.
std::string EncodeFrame(const std::string& payload);

// Writes every byte; blocks. False when the socket failed.
bool WriteBytes(int fd, const std::string& bytes);

// Reads one frame into payload; blocks. False at end of stream, on a socket error
// or on an oversized frame. The buffer grows as the bytes arrive, never to the
// announced length ahead of them.
bool ReadFrame(int fd, std::string& payload);

// Splits "host:port"; false when the text is not of that form or the port is not
// 1-65535.
bool SplitAddress(const std::string& address, std::string& host, std::uint16_t& port);

// Opens a TCP connection to a numeric IPv4 "host:port" within 3 s; -1 on failure.
int ConnectTo(const std::string& address);

// Parses text as one JSON object; false (and value untouched) otherwise, also for
// a text nested deeper than the parser allows. Never throws.
bool ParseObject(const std::string& text, Json::Value& value);

// Compact single-line JSON text of value. Members are read with JsonMembers.h.
std::string WriteCompact(const Json::Value& value);

}  // namespace classroom::wire
