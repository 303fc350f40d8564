/*
 * Moves, reparents, maps and unmaps X windows by handle through one process-wide XCB connection.
 * The connection is opened on first use and reopened once it reports an error. Every operation
 * takes g_mutex, gets the connection, sends one request, flushes and frees any pending events, so
 * they never pile up. Requests are unchecked, so true means only that the request was sent. Sync
 * adds a round trip, so by the time it returns the server has handled every earlier request.
 */
#include "engine/NativeWindow.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>

#include "engine/CefLogging.h"

namespace engine {

namespace {
// A private connection: X errors for it arrive as events that nobody reads
// as fatal, so a window that vanished never ends the process.
std::mutex g_mutex;
xcb_connection_t* g_connection = nullptr;
xcb_window_t g_root = 0;

xcb_connection_t* Connection()
{
    // A healthy connection is reused; one in error is disconnected and replaced.
    if (g_connection && !xcb_connection_has_error(g_connection))
        return g_connection;
    if (g_connection) {
        xcb_disconnect(g_connection);
        g_connection = nullptr;
    }
    int screen_number = 0;
    // A null display name makes XCB use the DISPLAY environment variable and fill in the screen
    // number.
    xcb_connection_t* c = xcb_connect(nullptr, &screen_number);
    if (!c || xcb_connection_has_error(c)) {
        if (c)
            xcb_disconnect(c);
        LOG(ERROR) << "No X display for window operations";
        return nullptr;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Steps to that screen and stops if the list runs out; g_root stays 0 when no screen entry is
    // left.
    for (int i = 0; i < screen_number && it.rem; ++i)
        xcb_screen_next(&it);
    g_root = it.data ? it.data->root : 0;
    g_connection = c;
    return c;
}

void Drain(xcb_connection_t* c)
{
    while (xcb_generic_event_t* e = xcb_poll_for_event(c))
        free(e);
}
}  // namespace

bool NativeWindow::MoveResize(CefWindowHandle window, int x, int y, int width, int height)
{
    if (!window)
        return false;
    std::lock_guard<std::mutex> lock(g_mutex);
    xcb_connection_t* c = Connection();
    if (!c)
        return false;
    // Values follow the order of the mask bits: x, y, width, height. A width or height below 1 is
    // sent as 1, for example 0 becomes 1.
    const uint32_t values[] = {static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                               static_cast<uint32_t>(width > 0 ? width : 1),
                               static_cast<uint32_t>(height > 0 ? height : 1)};
    xcb_configure_window(c, static_cast<xcb_window_t>(window),
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    xcb_flush(c);
    Drain(c);
    return true;
}

bool NativeWindow::Reparent(CefWindowHandle window, CefWindowHandle parent, int x, int y)
{
    if (!window)
        return false;
    std::lock_guard<std::mutex> lock(g_mutex);
    xcb_connection_t* c = Connection();
    if (!c)
        return false;
    // A zero parent moves the window back under the root window.
    xcb_reparent_window(c, static_cast<xcb_window_t>(window), parent ? static_cast<xcb_window_t>(parent) : g_root,
                        static_cast<int16_t>(x), static_cast<int16_t>(y));
    xcb_flush(c);
    Drain(c);
    return true;
}

bool NativeWindow::Show(CefWindowHandle window)
{
    if (!window)
        return false;
    std::lock_guard<std::mutex> lock(g_mutex);
    xcb_connection_t* c = Connection();
    if (!c)
        return false;
    xcb_map_window(c, static_cast<xcb_window_t>(window));
    xcb_flush(c);
    Drain(c);
    return true;
}

bool NativeWindow::Hide(CefWindowHandle window)
{
    if (!window)
        return false;
    std::lock_guard<std::mutex> lock(g_mutex);
    xcb_connection_t* c = Connection();
    if (!c)
        return false;
    xcb_unmap_window(c, static_cast<xcb_window_t>(window));
    xcb_flush(c);
    Drain(c);
    return true;
}

bool NativeWindow::Sync()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    xcb_connection_t* c = Connection();
    if (!c)
        return false;
    // Waiting for the reply means every earlier request has been processed; the reply itself is
    // freed unread.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    Drain(c);
    return true;
}

}  // namespace engine
