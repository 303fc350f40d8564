#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/CefBaseRefCounted.h"
#include "engine/CefRefPtr.h"
#include "engine/CefString.h"
#include "engine/CefTypes.h"

namespace engine {

class CefValue;
class CefBinaryValue;
class CefListValue;

// Values by text key; keys are kept in byte order (GetKeys and the JSON
// writer list them sorted). Missing keys read as VTYPE_INVALID, false, 0,
// empty text or null. Not thread-safe.
class CefDictionaryValue : public virtual CefBaseRefCounted {
public:
    using KeyList = std::vector<CefString>;

    static CefRefPtr<CefDictionaryValue> Create();

    bool IsValid() const { return true; }
    CefRefPtr<CefDictionaryValue> Copy() const;
    bool IsEqual(CefRefPtr<CefDictionaryValue> that) const;

    size_t GetSize() const { return items_.size(); }
    bool Clear();
    bool HasKey(const CefString& key) const;
    bool GetKeys(KeyList& keys) const;
    bool Remove(const CefString& key);

    CefValueType GetType(const CefString& key) const;
    // The entry itself for binary, dictionary and list entries; a copy for the
    // simple types. Null for a missing key.
    CefRefPtr<CefValue> GetValue(const CefString& key) const;
    bool GetBool(const CefString& key) const;
    int GetInt(const CefString& key) const;
    double GetDouble(const CefString& key) const;
    CefString GetString(const CefString& key) const;
    CefRefPtr<CefBinaryValue> GetBinary(const CefString& key) const;
    CefRefPtr<CefDictionaryValue> GetDictionary(const CefString& key) const;
    CefRefPtr<CefListValue> GetList(const CefString& key) const;

    // Stores a copy of the value, replacing an entry of the same key; false
    // for a null value.
    bool SetValue(const CefString& key, CefRefPtr<CefValue> value);
    bool SetNull(const CefString& key);
    bool SetBool(const CefString& key, bool value);
    bool SetInt(const CefString& key, int value);
    bool SetDouble(const CefString& key, double value);
    bool SetString(const CefString& key, const CefString& value);
    bool SetBinary(const CefString& key, CefRefPtr<CefBinaryValue> value);
    bool SetDictionary(const CefString& key, CefRefPtr<CefDictionaryValue> value);
    bool SetList(const CefString& key, CefRefPtr<CefListValue> value);

private:
    ~CefDictionaryValue() override;
    CefDictionaryValue() = default;
    CefValue* Slot(const CefString& key);
    CefValue* Find(const CefString& key) const;
    std::map<std::string, CefRefPtr<CefValue>> items_;

    IMPLEMENT_REFCOUNTING(CefDictionaryValue);
};

}  // namespace engine
