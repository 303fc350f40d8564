/*
 * Implements a tagged value holding one of null, bool, int, double, string, binary, dictionary or
 * list, where type_ selects the meaningful field. Each setter first calls Reset, so only the
 * active field carries data. The container setters store a deep copy of their argument. Getters
 * check type_ and return a zero, empty or null result on a mismatch, so callers can read without
 * testing the type first.
 */
#include "engine/CefValue.h"

#include "engine/CefBinaryValue.h"
#include "engine/CefDictionaryValue.h"
#include "engine/CefListValue.h"

namespace engine {

CefValue::~CefValue() = default;

CefRefPtr<CefValue> CefValue::Create()
{
    return new CefValue();
}

// Clears every payload field but leaves type_ alone; each setter assigns type_ right after calling
// this.
void CefValue::Reset()
{
    bool_ = false;
    int_ = 0;
    double_ = 0.0;
    string_.clear();
    binary_ = nullptr;
    dictionary_ = nullptr;
    list_ = nullptr;
}

// Deep copy: containers are duplicated through their own Copy, so changes made through the copy
// never reach this value's binary, dictionary or list.
CefRefPtr<CefValue> CefValue::Copy() const
{
    CefRefPtr<CefValue> copy = Create();
    copy->type_ = type_;
    copy->bool_ = bool_;
    copy->int_ = int_;
    copy->double_ = double_;
    copy->string_ = string_;
    if (binary_)
        copy->binary_ = binary_->Copy();
    if (dictionary_)
        copy->dictionary_ = dictionary_->Copy();
    if (list_)
        copy->list_ = list_->Copy();
    return copy;
}

// A null argument or a type mismatch is unequal; two INVALID or two NULL values are equal, and
// containers are compared through their own IsEqual.
bool CefValue::IsEqual(CefRefPtr<CefValue> that) const
{
    if (!that || that->type_ != type_)
        return false;
    switch (type_) {
    case VTYPE_INVALID:
    case VTYPE_NULL:
        return true;
    case VTYPE_BOOL:
        return bool_ == that->bool_;
    case VTYPE_INT:
        return int_ == that->int_;
    case VTYPE_DOUBLE:
        return double_ == that->double_;
    case VTYPE_STRING:
        return string_ == that->string_;
    case VTYPE_BINARY:
        // Relies on the rule kept by SetBinary that the type only becomes VTYPE_BINARY after a
        // non-null argument was stored.
        return binary_->IsEqual(that->binary_);
    case VTYPE_DICTIONARY:
        return dictionary_->IsEqual(that->dictionary_);
    case VTYPE_LIST:
        return list_->IsEqual(that->list_);
    }
    return false;
}

bool CefValue::GetBool() const
{
    return type_ == VTYPE_BOOL && bool_;
}
int CefValue::GetInt() const
{
    return type_ == VTYPE_INT ? int_ : 0;
}
// An int widens to double here, so a value set with SetInt(3) reads back as 3.0; every other type
// gives 0.0.
double CefValue::GetDouble() const
{
    if (type_ == VTYPE_DOUBLE)
        return double_;
    if (type_ == VTYPE_INT)
        return int_;
    return 0.0;
}
CefString CefValue::GetString() const
{
    return type_ == VTYPE_STRING ? string_ : CefString();
}
CefRefPtr<CefBinaryValue> CefValue::GetBinary() const
{
    return type_ == VTYPE_BINARY ? binary_ : nullptr;
}
CefRefPtr<CefDictionaryValue> CefValue::GetDictionary() const
{
    return type_ == VTYPE_DICTIONARY ? dictionary_ : nullptr;
}
CefRefPtr<CefListValue> CefValue::GetList() const
{
    return type_ == VTYPE_LIST ? list_ : nullptr;
}

bool CefValue::SetNull()
{
    Reset();
    type_ = VTYPE_NULL;
    return true;
}
bool CefValue::SetBool(bool value)
{
    Reset();
    type_ = VTYPE_BOOL;
    bool_ = value;
    return true;
}
bool CefValue::SetInt(int value)
{
    Reset();
    type_ = VTYPE_INT;
    int_ = value;
    return true;
}
bool CefValue::SetDouble(double value)
{
    Reset();
    type_ = VTYPE_DOUBLE;
    double_ = value;
    return true;
}
bool CefValue::SetString(const CefString& value)
{
    Reset();
    type_ = VTYPE_STRING;
    string_ = value;
    return true;
}
// The copy is taken before Reset, so passing this value's own binary back in still works; a null
// argument returns false and leaves the value unchanged.
bool CefValue::SetBinary(CefRefPtr<CefBinaryValue> value)
{
    if (!value)
        return false;
    CefRefPtr<CefBinaryValue> copy = value->Copy();
    Reset();
    type_ = VTYPE_BINARY;
    binary_ = copy;
    return true;
}
bool CefValue::SetDictionary(CefRefPtr<CefDictionaryValue> value)
{
    if (!value)
        return false;
    CefRefPtr<CefDictionaryValue> copy = value->Copy();
    Reset();
    type_ = VTYPE_DICTIONARY;
    dictionary_ = copy;
    return true;
}
bool CefValue::SetList(CefRefPtr<CefListValue> value)
{
    if (!value)
        return false;
    CefRefPtr<CefListValue> copy = value->Copy();
    Reset();
    type_ = VTYPE_LIST;
    list_ = copy;
    return true;
}

}  // namespace engine
