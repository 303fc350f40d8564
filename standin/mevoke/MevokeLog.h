#pragma once

namespace mevoke {

// One line per call to stderr, prefixed "[mevoke]". Callers never pass signatures.
void MevokeLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace mevoke
