#pragma once

#include "engine/CefBaseRefCounted.h"
#include "engine/CefBrowser.h"
#include "engine/CefFrame.h"
#include "engine/CefRefPtr.h"
#include "engine/CefV8Value.h"

namespace engine {

// The script context of one document of one frame. Render thread only.
class CefV8Context : public virtual CefBaseRefCounted {
public:
    // The context whose native function is being called (inside Execute); null
    // elsewhere.
    static CefRefPtr<CefV8Context> GetCurrentContext();

    // False once the main frame navigated to a new document or the browser was
    // destroyed.
    virtual bool IsValid() = 0;
    virtual CefRefPtr<CefBrowser> GetBrowser() = 0;
    virtual CefRefPtr<CefFrame> GetFrame() = 0;
    // The global object: SetValue on it with a function made by
    // CefV8Value::CreateFunction defines that function for the page; GetValue
    // reads "JSON" (an object) and its "stringify" as the page had them when
    // the context was created.
    virtual CefRefPtr<CefV8Value> GetGlobal() = 0;
    virtual bool IsSame(CefRefPtr<CefV8Context> that) = 0;
};

}  // namespace engine
