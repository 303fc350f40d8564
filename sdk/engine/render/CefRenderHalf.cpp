// Placeholder entry points of the render half (replaced by the Qt WebEngine host).
#include "engine/CefApp.h"
#include "engine/CefTask.h"
#include "engine/CefV8Context.h"
#include "engine/CefV8Value.h"

namespace engine {

int CefExecuteProcess(const CefMainArgs&, CefRefPtr<CefApp>, void*) { return -1; }
bool CefPostTask(CefThreadId, CefRefPtr<CefTask>) { return false; }
bool CefPostTask(CefThreadId, std::function<void()>) { return false; }
bool CefPostDelayedTask(CefThreadId, CefRefPtr<CefTask>, int64_t) { return false; }
bool CefPostDelayedTask(CefThreadId, std::function<void()>, int64_t) { return false; }
bool CefCurrentlyOn(CefThreadId) { return false; }
CefRefPtr<CefV8Value> CefV8Value::CreateUndefined() { return nullptr; }
CefRefPtr<CefV8Value> CefV8Value::CreateNull() { return nullptr; }
CefRefPtr<CefV8Value> CefV8Value::CreateBool(bool) { return nullptr; }
CefRefPtr<CefV8Value> CefV8Value::CreateInt(int32_t) { return nullptr; }
CefRefPtr<CefV8Value> CefV8Value::CreateUInt(uint32_t) { return nullptr; }
CefRefPtr<CefV8Value> CefV8Value::CreateDouble(double) { return nullptr; }
CefRefPtr<CefV8Value> CefV8Value::CreateString(const CefString&) { return nullptr; }
CefRefPtr<CefV8Value> CefV8Value::CreateObject() { return nullptr; }
CefRefPtr<CefV8Value> CefV8Value::CreateArray(int) { return nullptr; }
CefRefPtr<CefV8Value> CefV8Value::CreateFunction(const CefString&, CefRefPtr<CefV8Handler>) { return nullptr; }
CefRefPtr<CefV8Context> CefV8Context::GetCurrentContext() { return nullptr; }

}  // namespace engine
