#pragma once

#include <vector>

#include "engine/CefBaseRefCounted.h"
#include "engine/CefRefPtr.h"
#include "engine/CefString.h"

namespace engine {

class CefV8Value;
using CefV8ValueList = std::vector<CefRefPtr<CefV8Value>>;

// Native functions put on a page (CefV8Value::CreateFunction), called on the
// render thread.
class CefV8Handler : public virtual CefBaseRefCounted {
public:
    // A call of the function `name` with its arguments. The page's call returns
    // at once and always gives undefined (calls cross to the render process
    // asynchronously, in call order); retval and exception are not read back.
    // Return true when handled.
    virtual bool Execute(const CefString& name, CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments,
                         CefRefPtr<CefV8Value>& retval, CefString& exception) = 0;
};

}  // namespace engine
