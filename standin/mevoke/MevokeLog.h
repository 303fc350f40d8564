#pragma once

namespace classroom::wire {
class ServiceLog;
}

namespace mevoke {

// The library's log: one line per call to stderr, prefixed "[mevoke]". Callers
// never pass signatures.
const classroom::wire::ServiceLog& Log();

}  // namespace mevoke
