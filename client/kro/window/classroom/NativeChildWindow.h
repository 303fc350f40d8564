#pragma once

// Operations on another process's X11 window by id, for the board window that the
// classroom window hosts. They run on a private X connection, so an X error (a
// window that has gone meanwhile) arrives there as an event that is dropped and
// never ends the process. Each returns false when there is no X display or the
// window id is 0; otherwise the request is sent (true) even if the server rejects
// it later. GUI thread.

#include <cstdint>

namespace native_child_window {

// Makes window a child of parent (0: the root window, which detaches it), placed
// at (0, 0).
bool Reparent(std::uint32_t window, std::uint32_t parent);
// Gives the window this size, keeping its position and stacking order.
bool Resize(std::uint32_t window, int width, int height);
bool Show(std::uint32_t window);
// Waits until the server has handled every request sent so far.
bool Sync();

}  // namespace native_child_window
