#pragma once

#include "engine/CefBaseRefCounted.h"

namespace engine {

// Browser-half application events, on the UI thread.
class CefBrowserProcessHandler : public virtual CefBaseRefCounted {
public:
    // The engine has started (after CefInitialize returned true).
    virtual void OnContextInitialized() {}
};

}  // namespace engine
