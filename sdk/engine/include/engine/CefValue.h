#pragma once

#include "engine/CefBaseRefCounted.h"
#include "engine/CefRefPtr.h"
#include "engine/CefString.h"
#include "engine/CefTypes.h"

namespace engine {

class CefBinaryValue;
class CefDictionaryValue;
class CefListValue;

// One value of any type (VTYPE_NULL to VTYPE_LIST). Not thread-safe: one
// thread at a time. Storing a binary, dictionary or list copies it, so the
// caller's object stays its own; getting one returns the stored object, so
// changes made through it show in this value.
class CefValue : public virtual CefBaseRefCounted {
public:
    // A new value of type VTYPE_NULL.
    static CefRefPtr<CefValue> Create();

    bool IsValid() const { return true; }
    // Deep copy.
    CefRefPtr<CefValue> Copy() const;
    CefValueType GetType() const { return type_; }
    bool IsEqual(CefRefPtr<CefValue> that) const;

    // Getters give false, 0, 0.0, empty text or null for a value of another
    // type; GetDouble also reads an int.
    bool GetBool() const;
    int GetInt() const;
    double GetDouble() const;
    CefString GetString() const;
    CefRefPtr<CefBinaryValue> GetBinary() const;
    CefRefPtr<CefDictionaryValue> GetDictionary() const;
    CefRefPtr<CefListValue> GetList() const;

    bool SetNull();
    bool SetBool(bool value);
    bool SetInt(int value);
    bool SetDouble(double value);
    bool SetString(const CefString& value);
    // False (and no change) for a null argument.
    bool SetBinary(CefRefPtr<CefBinaryValue> value);
    bool SetDictionary(CefRefPtr<CefDictionaryValue> value);
    bool SetList(CefRefPtr<CefListValue> value);

private:
    ~CefValue() override;
    void Reset();

    CefValueType type_ = VTYPE_NULL;
    bool bool_ = false;
    int int_ = 0;
    double double_ = 0.0;
    CefString string_;
    CefRefPtr<CefBinaryValue> binary_;
    CefRefPtr<CefDictionaryValue> dictionary_;
    CefRefPtr<CefListValue> list_;

    IMPLEMENT_REFCOUNTING(CefValue);
};

}  // namespace engine
