#pragma once

#include <vector>

#include "engine/CefBaseRefCounted.h"
#include "engine/CefBrowser.h"
#include "engine/CefRefPtr.h"
#include "engine/CefTypes.h"

namespace engine {

// Windowless browsers only, on the UI thread.
class CefRenderHandler : public virtual CefBaseRefCounted {
public:
    using RectList = std::vector<CefRect>;

    // The view rectangle in screen coordinates; its size is the page's size.
    // Asked when the browser is created and after CefBrowserHost::WasResized.
    virtual void GetViewRect(CefRefPtr<CefBrowser> browser, CefRect& rect) = 0;
    // A new frame of the page: width x height pixels, 4 bytes each in BGRA
    // order, rows top to bottom, no padding. The buffer is valid only during
    // the call. Sent only when the picture changed.
    virtual void OnPaint(CefRefPtr<CefBrowser> browser, PaintElementType type, const RectList& dirty_rects,
                         const void* buffer, int width, int height) = 0;
};

}  // namespace engine
