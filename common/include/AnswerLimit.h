#pragma once

// The bound of any answer from outside that the client reads whole into memory
// (web-service answers, the homework list, pictures, upload answers).

#include <cstdint>

namespace common {

// Far above any real answer (the largest, a course list or a photo, stays below a
// megabyte), and low enough that an answer that never ends cannot exhaust memory.
// An answer past it, announced or received, fails as a network failure.
constexpr std::int64_t kMaxAnswerBytes = 8 * 1024 * 1024;

}  // namespace common
