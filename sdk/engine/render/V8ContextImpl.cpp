/*
 * Implements the script context that the page's bridge announces. The context and its global
 * object share one V8ContextState, so invalidating the context also disables the global. A
 * file-wide pointer records the context of the native call in progress, for GetCurrentContext.
 */
#include "V8ContextImpl.h"

#include "V8ValueImpl.h"

namespace engine {
namespace internal {

namespace {
// A raw pointer holding no reference; GetCurrentContext wraps it in a new counted reference.
V8ContextImpl* g_current = nullptr;
}

V8ContextImpl::V8ContextImpl(std::string token, CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, bool has_json,
                             bool has_stringify)
    : token_(std::move(token)),
      browser_(browser),
      frame_(frame),
      state_(std::make_shared<V8ContextState>())
{
    state_->has_json = has_json;
    state_->has_stringify = has_stringify;
    // The global is made once, and every GetGlobal call returns this same object.
    global_ = V8ValueImpl::MakeBuiltin(V8ValueImpl::Builtin::kGlobal, state_).get();
}

CefRefPtr<CefV8Value> V8ContextImpl::GetGlobal()
{
    return global_;
}

void V8ContextImpl::Invalidate()
{
    state_->valid = false;
    // Clearing the map releases the handlers at once, even while the context's objects are still
    // held elsewhere.
    state_->functions.clear();
}

CefRefPtr<CefV8Handler> V8ContextImpl::HandlerFor(const std::string& name) const
{
    // After Invalidate, no name finds a handler.
    if (!state_->valid)
        return nullptr;
    auto it = state_->functions.find(name);
    return it == state_->functions.end() ? nullptr : it->second;
}

void V8ContextImpl::SetCurrent(V8ContextImpl* context)
{
    g_current = context;
}

}  // namespace internal

CefRefPtr<CefV8Context> CefV8Context::GetCurrentContext()
{
    return internal::g_current;
}

}  // namespace engine
