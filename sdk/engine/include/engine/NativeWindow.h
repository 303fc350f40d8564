#pragma once

#include "engine/CefTypes.h"

namespace engine {

// Operations on X11 windows by id (a browser's window belongs to the render
// process). They use a private X connection, so they work from any thread
// and never disturb the host's own X connection; X errors (a window that no
// longer exists) are swallowed, never fatal. Each call returns false when
// there is no X display or the window id is 0; otherwise the request is sent
// and flushed (true) even if the server later rejects it.
class NativeWindow {
public:
    // Moves and resizes without restacking, in the parent's coordinates.
    static bool MoveResize(CefWindowHandle window, int x, int y, int width, int height);
    // Makes the window a child of parent at (x, y); parent 0 means the root
    // window (detaching it from its embedder).
    static bool Reparent(CefWindowHandle window, CefWindowHandle parent, int x, int y);
    static bool Show(CefWindowHandle window);
    static bool Hide(CefWindowHandle window);
    // Waits until the X server has handled every request sent so far.
    static bool Sync();
};

}  // namespace engine
