#pragma once

#include <cstddef>
#include <vector>

#include "engine/CefBaseRefCounted.h"
#include "engine/CefRefPtr.h"
#include "engine/CefString.h"
#include "engine/CefTypes.h"

namespace engine {

class CefValue;
class CefBinaryValue;
class CefDictionaryValue;

// An ordered list of values. Setting index i beyond the end grows the list
// with null entries. Reading outside the list gives VTYPE_INVALID, false, 0,
// empty text or null. Not thread-safe.
class CefListValue : public virtual CefBaseRefCounted {
public:
    static CefRefPtr<CefListValue> Create();

    bool IsValid() const { return true; }
    CefRefPtr<CefListValue> Copy() const;
    bool IsEqual(CefRefPtr<CefListValue> that) const;

    bool SetSize(size_t size);
    size_t GetSize() const { return items_.size(); }
    bool Clear();
    bool Remove(size_t index);

    CefValueType GetType(size_t index) const;
    // The entry itself for binary, dictionary and list entries (changes show in
    // the list); a copy for the simple types. Null outside the list.
    CefRefPtr<CefValue> GetValue(size_t index) const;
    bool GetBool(size_t index) const;
    int GetInt(size_t index) const;
    double GetDouble(size_t index) const;
    CefString GetString(size_t index) const;
    CefRefPtr<CefBinaryValue> GetBinary(size_t index) const;
    CefRefPtr<CefDictionaryValue> GetDictionary(size_t index) const;
    CefRefPtr<CefListValue> GetList(size_t index) const;

    // Stores a copy of the value; false for a null value.
    bool SetValue(size_t index, CefRefPtr<CefValue> value);
    bool SetNull(size_t index);
    bool SetBool(size_t index, bool value);
    bool SetInt(size_t index, int value);
    bool SetDouble(size_t index, double value);
    bool SetString(size_t index, const CefString& value);
    bool SetBinary(size_t index, CefRefPtr<CefBinaryValue> value);
    bool SetDictionary(size_t index, CefRefPtr<CefDictionaryValue> value);
    bool SetList(size_t index, CefRefPtr<CefListValue> value);

private:
    ~CefListValue() override;
    CefListValue() = default;
    CefValue* Slot(size_t index);  // grows the list when needed
    std::vector<CefRefPtr<CefValue>> items_;

    IMPLEMENT_REFCOUNTING(CefListValue);
};

}  // namespace engine
