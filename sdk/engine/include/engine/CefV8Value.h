#pragma once

#include <cstdint>
#include <vector>

#include "engine/CefBaseRefCounted.h"
#include "engine/CefRefPtr.h"
#include "engine/CefString.h"
#include "engine/CefTypes.h"
#include "engine/CefV8Handler.h"

namespace engine {

// A JavaScript value as the render thread sees it. Call arguments are a
// snapshot taken in the page at call time that keeps what V8 tells apart:
// undefined, null, bool, int (int32), uint (uint32 above int32), double
// (every other number, -0, NaN and the infinities), date, string, and objects
// (arrays and functions are objects too); symbols and big integers are none
// of these (every Is test fails). Objects nested deeper than the snapshot's
// bound, or contained in themselves, are kept as such a value as well.
// Render thread only.
class CefV8Value : public virtual CefBaseRefCounted {
public:
    static CefRefPtr<CefV8Value> CreateUndefined();
    static CefRefPtr<CefV8Value> CreateNull();
    static CefRefPtr<CefV8Value> CreateBool(bool value);
    static CefRefPtr<CefV8Value> CreateInt(int32_t value);
    static CefRefPtr<CefV8Value> CreateUInt(uint32_t value);
    static CefRefPtr<CefV8Value> CreateDouble(double value);
    static CefRefPtr<CefV8Value> CreateString(const CefString& value);
    // A plain object with no members.
    static CefRefPtr<CefV8Value> CreateObject();
    // An array of the given length whose elements are undefined until set.
    static CefRefPtr<CefV8Value> CreateArray(int length);
    // A native function that calls the handler; put it on a context's global
    // object with SetValue to make it callable by the page.
    static CefRefPtr<CefV8Value> CreateFunction(const CefString& name, CefRefPtr<CefV8Handler> handler);

    virtual bool IsValid() = 0;
    virtual bool IsUndefined() = 0;
    virtual bool IsNull() = 0;
    virtual bool IsBool() = 0;
    // int32 only.
    virtual bool IsInt() = 0;
    // int32 or uint32.
    virtual bool IsUInt() = 0;
    // Any number.
    virtual bool IsDouble() = 0;
    virtual bool IsDate() = 0;
    virtual bool IsString() = 0;
    // Objects, arrays and functions.
    virtual bool IsObject() = 0;
    virtual bool IsArray() = 0;
    virtual bool IsFunction() = 0;
    virtual bool IsSame(CefRefPtr<CefV8Value> that) = 0;

    virtual bool GetBoolValue() = 0;
    virtual int32_t GetIntValue() = 0;
    virtual uint32_t GetUIntValue() = 0;
    virtual double GetDoubleValue() = 0;
    // The text of a string; empty for every other value.
    virtual CefString GetStringValue() = 0;

    // Objects: own enumerable members in the page's order.
    virtual bool HasValue(const CefString& key) = 0;
    // Null when the value is not an object or has no such member.
    virtual CefRefPtr<CefV8Value> GetValue(const CefString& key) = 0;
    // Array element (undefined for a hole); null outside the array.
    virtual CefRefPtr<CefV8Value> GetValue(int index) = 0;
    // False when the value is not an object.
    virtual bool GetKeys(std::vector<CefString>& keys) = 0;
    virtual bool SetValue(const CefString& key, CefRefPtr<CefV8Value> value, cef_v8_propertyattribute_t attribute) = 0;
    virtual bool SetValue(int index, CefRefPtr<CefV8Value> value) = 0;
    virtual int GetArrayLength() = 0;

    virtual CefString GetFunctionName() = 0;
    virtual CefRefPtr<CefV8Handler> GetFunctionHandler() = 0;
    // Calls the function. Of the page's own functions only the context's
    // JSON.stringify (as read from the global object when the context was
    // created) can be called, with a call argument: it gives what the page's
    // JSON.stringify gave for that argument at call time (a string, or
    // undefined), or null when it threw or its context is gone.
    virtual CefRefPtr<CefV8Value> ExecuteFunction(CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments) = 0;
};

}  // namespace engine
