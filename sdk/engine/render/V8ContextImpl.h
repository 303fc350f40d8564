#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/CefV8Context.h"
#include "engine/CefV8Handler.h"

namespace engine {
namespace internal {

class V8ValueImpl;

// What a context's own objects (global, JSON, stringify) share with it; they
// hold this rather than the context, so no reference cycle forms.
struct V8ContextState {
    bool valid = true;
    bool has_json = false;
    bool has_stringify = false;
    // Native functions set on the global object, by name.
    std::map<std::string, CefRefPtr<CefV8Handler>> functions;
};

// The script context of one document of one frame, as the page's bridge
// announced it. Render thread only.
class V8ContextImpl : public CefV8Context {
public:
    V8ContextImpl(std::string token, CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, bool has_json,
                  bool has_stringify);

    bool IsValid() override { return state_->valid; }
    CefRefPtr<CefBrowser> GetBrowser() override { return browser_; }
    CefRefPtr<CefFrame> GetFrame() override { return frame_; }
    CefRefPtr<CefV8Value> GetGlobal() override;
    bool IsSame(CefRefPtr<CefV8Context> that) override { return that.get() == this; }

    const std::string& token() const { return token_; }
    // The frame navigated away or the browser went: the native functions are
    // dropped and the context's objects stop working.
    void Invalidate();
    // The handler bound to a native function name on the global object.
    CefRefPtr<CefV8Handler> HandlerFor(const std::string& name) const;

    // The context of the native call in progress (CefV8Context::GetCurrentContext).
    static void SetCurrent(V8ContextImpl* context);

private:
    const std::string token_;
    CefRefPtr<CefBrowser> browser_;
    CefRefPtr<CefFrame> frame_;
    std::shared_ptr<V8ContextState> state_;
    CefRefPtr<CefV8Value> global_;

    IMPLEMENT_REFCOUNTING(V8ContextImpl);
};

}  // namespace internal
}  // namespace engine
