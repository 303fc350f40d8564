/*
 * Connects page scripts to the browser process. OnContextCreated puts a native function on each
 * context's global object and records that context's JSON object and stringify function.
 * OnBrowserCreated and OnBrowserDestroyed keep the map of live browsers. When the page calls the
 * function, Execute finds the caller's browser in that map, converts each argument with Convert
 * into the argument list of a process message, and sends the message. Arguments that cannot be
 * converted stay in the list and are logged as errors.
 */
#include "SlatrixRenderApp.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/CefDictionaryValue.h"
#include "engine/CefListValue.h"
#include "engine/CefLogging.h"
#include "engine/CefProcessMessage.h"
#include "engine/CefV8Context.h"
#include "LogText.h"

using engine::CefDictionaryValue;
using engine::CefListValue;
using engine::CefProcessMessage;
using engine::CefRefPtr;
using engine::CefString;
using engine::CefV8Value;
using engine::CefValue;

namespace {
// Execute receives this name as its name argument, so it is also the name of the process message
// that is sent.
const char kFunctionName[] = "CppCallback";
}

CefRefPtr<CefValue> SlatrixRenderApp::ConvertV8Value(CefRefPtr<CefV8Value> value, bool& unsupported, std::string* text)
{
    // The conversion starts at depth 0, so the argument itself is the first level counted against
    // kMaxNesting.
    return Convert(value, unsupported, text, 0);
}

CefRefPtr<CefValue> SlatrixRenderApp::Convert(CefRefPtr<CefV8Value> value, bool& unsupported, std::string* text,
                                              int depth)
{
    // A value is returned in every case; on failure it is left as created, with no type set.
    CefRefPtr<CefValue> result = CefValue::Create();
    // Depth rises by one for each array or object level: with kMaxNesting at 100, a value 101
    // levels below the argument fails, and a null pointer fails the same way.
    if (!value || depth > kMaxNesting) {
        unsupported = true;
        if (text)
            *text += "_error_";
        return result;
    }
    if (value->IsNull()) {
        result->SetNull();
        if (text)
            *text += "null";
    } else if (value->IsInt()) {
        result->SetInt(value->GetIntValue());
        if (text)
            *text += std::to_string(value->GetIntValue());
    } else if (value->IsDouble()) {
        result->SetDouble(value->GetDoubleValue());
        if (text) {
            // Only the text is cut to six decimals (1.5 becomes 1.500000); the converted value
            // keeps the full double.
            char buf[512];
            std::snprintf(buf, sizeof buf, "%f", value->GetDoubleValue());
            *text += buf;
        }
    } else if (value->IsBool()) {
        result->SetBool(value->GetBoolValue());
        if (text)
            *text += value->GetBoolValue() ? "true" : "false";
    } else if (value->IsString()) {
        result->SetString(value->GetStringValue());
        if (text)
            *text += "\"" + value->GetStringValue().ToString() + "\"";
    } else if (value->IsArray()) {
        CefRefPtr<CefListValue> list = CefListValue::Create();
        if (text)
            *text += "[";
        const int length = value->GetArrayLength();
        // next counts only the elements that are kept, so the list stays dense: [1, undefined,
        // "a"] becomes a two-element list with the text [1,"a"].
        size_t next = 0;
        for (int i = 0; i < length; ++i) {
            CefRefPtr<CefV8Value> element = value->GetValue(i);
            // A null element is not skipped here; it reaches Convert and marks the conversion
            // unsupported.
            if (element && element->IsUndefined())
                continue;
            if (text && next > 0)
                *text += ",";
            // The unsupported flag is shared, so one bad leaf anywhere marks the whole argument.
            list->SetValue(next++, Convert(element, unsupported, text, depth + 1));
        }
        if (text)
            *text += "]";
        result->SetList(list);
    } else if (value->IsObject()) {
        CefRefPtr<CefDictionaryValue> dictionary = CefDictionaryValue::Create();
        if (text)
            *text += "{";
        std::vector<CefString> keys;
        // If GetKeys fails, the result is an empty dictionary with the text {}, and it is not
        // marked unsupported.
        if (value->GetKeys(keys)) {
            bool first = true;
            for (const CefString& key : keys) {
                CefRefPtr<CefV8Value> member = value->GetValue(key);
                if (member && member->IsUndefined())
                    continue;
                if (text) {
                    if (!first)
                        *text += ",";
                    *text += "\"" + key.ToString() + "\":";
                }
                // first changes only after a member is kept, so skipped undefined members never
                // leave a stray comma.
                first = false;
                dictionary->SetValue(key, Convert(member, unsupported, text, depth + 1));
            }
        }
        if (text)
            *text += "}";
        result->SetDictionary(dictionary);
    } else {
        // Anything not matched above ends here, including an undefined argument at the top level,
        // since only nested undefined values are skipped.
        unsupported = true;
        if (text)
            *text += "_error_";
    }
    return result;
}

void SlatrixRenderApp::OnBrowserCreated(CefRefPtr<engine::CefBrowser> browser)
{
    // The map is keyed by identifier, so a second creation with the same identifier replaces the
    // held reference.
    if (browser)
        browsers_[browser->GetIdentifier()] = browser;
}

void SlatrixRenderApp::OnBrowserDestroyed(CefRefPtr<engine::CefBrowser> browser)
{
    if (!browser)
        return;
    const int id = browser->GetIdentifier();
    browsers_.erase(id);
    // The engine releases a closing browser's contexts first; whatever is left of
    // them goes now.
    contexts_.erase(std::remove_if(contexts_.begin(), contexts_.end(),
                                   [id](const ContextJson& held) {
                                       CefRefPtr<engine::CefBrowser> owner = held.context->GetBrowser();
                                       // A context whose browser can no longer be obtained is
                                       // dropped as well.
                                       return !owner || owner->GetIdentifier() == id;
                                   }),
                    contexts_.end());
}

void SlatrixRenderApp::OnContextCreated(CefRefPtr<engine::CefBrowser> /*browser*/,
                                        CefRefPtr<engine::CefFrame> /*frame*/, CefRefPtr<engine::CefV8Context> context)
{
    if (!context)
        return;
    CefRefPtr<CefV8Value> global = context->GetGlobal();
    if (!global)
        return;
    // The handler is this object, so the function in every context calls back into this one
    // Execute.
    CefRefPtr<CefV8Value> function = CefV8Value::CreateFunction(kFunctionName, this);
    global->SetValue(kFunctionName, function, engine::V8_PROPERTY_ATTRIBUTE_NONE);
    // JSON and stringify are held as they are now, so replacing the page's global JSON later does
    // not change what Execute uses.
    ContextJson held{context, global->GetValue("JSON"), nullptr};
    if (held.json_object)
        held.stringify_function = held.json_object->GetValue("stringify");
    // Removing any earlier entry for the same context first keeps at most one entry per context.
    ForgetContext(context);
    contexts_.push_back(std::move(held));
}

void SlatrixRenderApp::OnContextReleased(CefRefPtr<engine::CefBrowser> /*browser*/,
                                         CefRefPtr<engine::CefFrame> /*frame*/, CefRefPtr<engine::CefV8Context> context)
{
    ForgetContext(context);
}

const SlatrixRenderApp::ContextJson* SlatrixRenderApp::FindContext(const CefRefPtr<engine::CefV8Context>& context) const
{
    if (!context)
        return nullptr;
    // Entries are compared with IsSame rather than by reference identity.
    for (const ContextJson& held : contexts_)
        if (held.context->IsSame(context))
            return &held;
    return nullptr;
}

void SlatrixRenderApp::ForgetContext(const CefRefPtr<engine::CefV8Context>& context)
{
    if (!context)
        return;
    contexts_.erase(std::remove_if(contexts_.begin(), contexts_.end(),
                                   [&context](const ContextJson& held) { return held.context->IsSame(context); }),
                    contexts_.end());
}

bool SlatrixRenderApp::Execute(const CefString& name, CefRefPtr<CefV8Value> /*object*/,
                               const engine::CefV8ValueList& arguments, CefRefPtr<CefV8Value>& /*retval*/,
                               CefString& /*exception*/)
{
    // The call goes back through the browser of the page that made it, and only
    // while that browser lives.
    CefRefPtr<engine::CefV8Context> context = engine::CefV8Context::GetCurrentContext();
    // A call from no context, or from a browser not in browsers_, returns false and sends nothing.
    CefRefPtr<engine::CefBrowser> caller = context ? context->GetBrowser() : nullptr;
    if (!caller)
        return false;
    auto found = browsers_.find(caller->GetIdentifier());
    if (found == browsers_.end())
        return false;
    CefRefPtr<engine::CefBrowser> target = found->second;
    // This may be null when the context was never recorded; then unsupported arguments are
    // converted but nothing is logged.
    const ContextJson* json = FindContext(context);
    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(name);
    CefRefPtr<CefListValue> list = message->GetArgumentList();
    for (size_t i = 0; i < arguments.size(); ++i) {
        bool unsupported = false;
        // The first pass builds no text; on failure its entry stays in the list, so the message
        // keeps one slot per argument.
        list->SetValue(i, ConvertV8Value(arguments[i], unsupported, nullptr));
        if (!unsupported)
            continue;
        std::string text;
        bool again = false;
        // The second pass only builds the diagnostic text; its flag is not read.
        ConvertV8Value(arguments[i], again, &text);
        if (!json || !json->stringify_function)
            continue;
        // Runs stringify with the JSON object as this, as JSON.stringify(argument) would in the
        // page.
        CefRefPtr<CefV8Value> rendered = json->stringify_function->ExecuteFunction(json->json_object, {arguments[i]});
        if (rendered)
            LOG(ERROR) << "Received unsupported javascript type value:"
                       << common::EscapedForLog(rendered->GetStringValue().ToString());
        LOG(ERROR) << "Received unsupported javascript type error:" << common::EscapedForLog(text);
    }
    // The message is sent even when some arguments were unsupported; retval is left unset, so the
    // page gets undefined.
    target->SendProcessMessage(engine::PID_BROWSER, message);
    return true;
}
