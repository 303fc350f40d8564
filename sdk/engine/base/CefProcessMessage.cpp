#include "engine/CefProcessMessage.h"

namespace engine {

CefRefPtr<CefProcessMessage> CefProcessMessage::Create(const CefString& name) {
  return new CefProcessMessage(name, CefListValue::Create());
}

CefRefPtr<CefProcessMessage> CefProcessMessage::Copy() const {
  return new CefProcessMessage(name_, arguments_->Copy());
}

}  // namespace engine
