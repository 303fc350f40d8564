#pragma once

#include <cstdint>

#include "engine/CefBaseRefCounted.h"
#include "engine/CefListValue.h"
#include "engine/CefRefPtr.h"
#include "engine/CefString.h"

namespace engine {

// A named message between the browser half and the render process, carrying
// a list of values. Sending it copies it, so the sender may reuse it.
class CefProcessMessage : public virtual CefBaseRefCounted {
public:
    static CefRefPtr<CefProcessMessage> Create(const CefString& name);

    bool IsValid() const { return true; }
    CefRefPtr<CefProcessMessage> Copy() const;
    CefString GetName() const { return name_; }
    // The message's own list; fill it before sending.
    CefRefPtr<CefListValue> GetArgumentList() const { return arguments_; }
    // The tag of the script that was running in the page when the page sent
    // the message (CefFrame::ExecuteJavaScriptTagged); 0 when none was.
    uint32_t GetScriptTag() const { return script_tag_; }
    void SetScriptTag(uint32_t tag) { script_tag_ = tag; }

private:
    CefProcessMessage(const CefString& name, CefRefPtr<CefListValue> arguments) : name_(name), arguments_(arguments) {}
    CefString name_;
    CefRefPtr<CefListValue> arguments_;
    uint32_t script_tag_ = 0;

    IMPLEMENT_REFCOUNTING(CefProcessMessage);
};

}  // namespace engine
