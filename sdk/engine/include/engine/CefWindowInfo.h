#pragma once

#include "engine/CefString.h"
#include "engine/CefTypes.h"

namespace engine {

// How a browser is shown. Windowed (the default): the page renders in a
// top-level X11 window of the render process that stays unmapped (hidden) until
// its embedder maps it; its id is CefBrowserHost::GetWindowHandle. Windowless:
// the page renders off screen and frames reach CefRenderHandler::OnPaint.
struct CefWindowInfo {
    CefString window_name;
    int x = 0;
    int y = 0;
    // 0 lets the engine choose (800 x 600 for a hidden window).
    int width = 0;
    int height = 0;
    CefWindowHandle parent_window = 0;
    bool windowless_rendering_enabled = false;
    // Windowed only: show the window as a normal top-level window at once
    // (developer tools and popups).
    bool visible = false;

    void SetAsWindowless(CefWindowHandle parent)
    {
        windowless_rendering_enabled = true;
        parent_window = parent;
    }
    // Hidden top-level window (the Windows form was a WS_POPUP window).
    void SetAsPopup(CefWindowHandle parent, const CefString& name)
    {
        windowless_rendering_enabled = false;
        parent_window = parent;
        window_name = name;
    }
};

}  // namespace engine
