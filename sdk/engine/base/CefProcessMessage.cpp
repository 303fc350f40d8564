/*
 * Creates named process messages with an empty argument list. Copy duplicates the name, a copy of
 * the argument list and the script tag.
 */
#include "engine/CefProcessMessage.h"

namespace engine {

CefRefPtr<CefProcessMessage> CefProcessMessage::Create(const CefString& name)
{
    return new CefProcessMessage(name, CefListValue::Create());
}

CefRefPtr<CefProcessMessage> CefProcessMessage::Copy() const
{
    CefRefPtr<CefProcessMessage> copy = new CefProcessMessage(name_, arguments_->Copy());
    copy->script_tag_ = script_tag_;
    return copy;
}

}  // namespace engine
