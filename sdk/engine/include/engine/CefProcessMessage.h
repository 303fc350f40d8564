#pragma once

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

 private:
  CefProcessMessage(const CefString& name, CefRefPtr<CefListValue> arguments)
      : name_(name), arguments_(arguments) {}
  CefString name_;
  CefRefPtr<CefListValue> arguments_;

  IMPLEMENT_REFCOUNTING(CefProcessMessage);
};

}  // namespace engine
