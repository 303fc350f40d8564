#pragma once

namespace platform {

// Caps the C library's heap arenas at two, unless MALLOC_ARENA_MAX is set in the
// environment. glibc gives each of the many threads of the media player, the
// chat-room and instant-messaging libraries and the browser engine an arena of
// its own, which kept several hundred megabytes of freed memory resident while a
// lesson played. Call it first in main, before any thread starts.
void LimitHeapArenas();

}  // namespace platform
