/*
 * Sends window-management requests for a foreign X11 window over one lazily opened xcb connection,
 * kept in a static for later calls. Each public call obtains the connection, queues its request,
 * then flushes it and discards every queued event.
 */
#include "NativeChildWindow.h"

#include <glog/logging.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace native_child_window {

namespace {

// Root window of the connected screen. It is 0 until Connection() first succeeds and is refreshed
// on each reconnect.
xcb_window_t g_root = 0;

// Reuses the cached connection while it is healthy; a broken one is closed and replaced. On
// failure it logs, caches nothing and returns null, so the next call tries again.
xcb_connection_t* Connection()
{
    static xcb_connection_t* connection = nullptr;
    if (connection != nullptr && xcb_connection_has_error(connection) == 0)
        return connection;
    if (connection != nullptr)
        xcb_disconnect(connection);
    int screen = 0;
    connection = xcb_connect(nullptr, &screen);
    if (connection == nullptr || xcb_connection_has_error(connection) != 0) {
        LOG(ERROR) << "No X display for the board window";
        if (connection != nullptr)
            xcb_disconnect(connection);
        connection = nullptr;
        return nullptr;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // xcb_connect reports the screen's index; the root iterator is stepped that far to reach its
    // root.
    for (int i = 0; i < screen && it.rem > 0; ++i)
        xcb_screen_next(&it);
    g_root = it.data != nullptr ? it.data->root : 0;
    return connection;
}

// Errors of this connection come back as events: nobody needs them.
void Flush(xcb_connection_t* connection)
{
    xcb_flush(connection);
    // xcb hands out events malloc'ed, so each one is released with free; draining here keeps them
    // from piling up in the queue.
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection))
        std::free(event);
}

}  // namespace

bool Reparent(std::uint32_t window, std::uint32_t parent)
{
    // Connection() runs before g_root is read below, so a 0 parent falls back to a root that has
    // already been set.
    xcb_connection_t* connection = window != 0 ? Connection() : nullptr;
    if (connection == nullptr)
        return false;
    xcb_reparent_window(connection, window, parent != 0 ? parent : g_root, 0, 0);
    Flush(connection);
    return true;
}

bool Resize(std::uint32_t window, int width, int height)
{
    xcb_connection_t* connection = window != 0 ? Connection() : nullptr;
    if (connection == nullptr)
        return false;
    // X rejects a zero width or height, so sizes below 1 are raised to 1: Resize(w, 0, 300) sends
    // 1 by 300. The values follow the mask bits' order, width then height.
    const std::uint32_t size[] = {static_cast<std::uint32_t>(width > 0 ? width : 1),
                                  static_cast<std::uint32_t>(height > 0 ? height : 1)};
    xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    Flush(connection);
    return true;
}

bool Show(std::uint32_t window)
{
    xcb_connection_t* connection = window != 0 ? Connection() : nullptr;
    if (connection == nullptr)
        return false;
    xcb_map_window(connection, window);
    Flush(connection);
    return true;
}

bool Sync()
{
    xcb_connection_t* connection = Connection();
    if (connection == nullptr)
        return false;
    // This is a round trip: the reply arrives only after the server has processed every earlier
    // request. The reply is freed unread, and freeing a null reply is harmless.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    Flush(connection);
    return true;
}

}  // namespace native_child_window
