#pragma once

#include <chrono>
#include <cstddef>

namespace classroom {

// What the classroom service allows its connections, so that no peer can take
// memory, threads or other members' frames hostage.
struct ClassroomLimits {
    // Open connections at once; a connection beyond them is closed when accepted.
    std::size_t maxConnections = 256;
    // A connection not signed in (instant messaging or audio/video) this long after
    // it was accepted is ended.
    std::chrono::milliseconds signInTimeout {10000};
    // Bytes waiting to be written to one connection; a member that does not read
    // and lets more pile up is disconnected. A single frame is always taken when
    // nothing waits.
    std::size_t maxQueuedBytes = 8u * 1024u * 1024u;
};

}  // namespace classroom
