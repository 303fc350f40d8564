/*
 * Maps UTF-8 keys to reference-counted CefValue slots in items_. Typed setters go through Slot,
 * which creates a value on first use and then changes it in place. SetValue stores a copy of the
 * given value instead. Getters go through Find and fall back to false, 0, an empty string or null
 * for missing keys. GetValue shares binary, dictionary and list values but hands out copies of
 * simpler ones.
 */
#include "engine/CefDictionaryValue.h"

#include "engine/CefBinaryValue.h"
#include "engine/CefListValue.h"
#include "engine/CefValue.h"

namespace engine {

CefDictionaryValue::~CefDictionaryValue() = default;

CefRefPtr<CefDictionaryValue> CefDictionaryValue::Create()
{
    return new CefDictionaryValue();
}

CefRefPtr<CefDictionaryValue> CefDictionaryValue::Copy() const
{
    CefRefPtr<CefDictionaryValue> copy = Create();
    // Each value goes through its own Copy rather than having its reference shared with the new
    // dictionary.
    for (const auto& item : items_)
        copy->items_.emplace(item.first, item.second->Copy());
    return copy;
}

bool CefDictionaryValue::IsEqual(CefRefPtr<CefDictionaryValue> that) const
{
    if (!that || that->items_.size() != items_.size())
        return false;
    auto a = items_.begin();
    auto b = that->items_.begin();
    // Walks both maps in step, comparing keys and then values recursively; the size check above
    // keeps b from running past its end.
    for (; a != items_.end(); ++a, ++b) {
        if (a->first != b->first || !a->second->IsEqual(b->second))
            return false;
    }
    return true;
}

bool CefDictionaryValue::Clear()
{
    items_.clear();
    return true;
}

bool CefDictionaryValue::HasKey(const CefString& key) const
{
    return items_.count(key.utf8()) != 0;
}

bool CefDictionaryValue::GetKeys(KeyList& keys) const
{
    keys.clear();
    keys.reserve(items_.size());
    for (const auto& item : items_)
        keys.emplace_back(item.first);
    return true;
}

bool CefDictionaryValue::Remove(const CefString& key)
{
    return items_.erase(key.utf8()) != 0;
}

CefValue* CefDictionaryValue::Find(const CefString& key) const
{
    auto it = items_.find(key.utf8());
    return it == items_.end() ? nullptr : it->second.get();
}

CefValue* CefDictionaryValue::Slot(const CefString& key)
{
    // operator[] inserts a null pointer for a new key, which is then replaced by a fresh value. An
    // existing slot is reused, and the setter overwrites its type.
    CefRefPtr<CefValue>& slot = items_[key.utf8()];
    if (!slot)
        slot = CefValue::Create();
    return slot.get();
}

CefValueType CefDictionaryValue::GetType(const CefString& key) const
{
    CefValue* v = Find(key);
    return v ? v->GetType() : VTYPE_INVALID;
}

CefRefPtr<CefValue> CefDictionaryValue::GetValue(const CefString& key) const
{
    CefValue* v = Find(key);
    if (!v)
        return nullptr;
    const CefValueType type = v->GetType();
    // Container kinds come back as the stored value itself, so changes made through the result
    // show up in the dictionary. Simple kinds come back as copies.
    if (type == VTYPE_BINARY || type == VTYPE_DICTIONARY || type == VTYPE_LIST)
        return v;
    return v->Copy();
}

bool CefDictionaryValue::GetBool(const CefString& key) const
{
    CefValue* v = Find(key);
    // A missing key reads as false; the other typed getters likewise give 0, 0.0, an empty string
    // or null.
    return v && v->GetBool();
}
int CefDictionaryValue::GetInt(const CefString& key) const
{
    CefValue* v = Find(key);
    return v ? v->GetInt() : 0;
}
double CefDictionaryValue::GetDouble(const CefString& key) const
{
    CefValue* v = Find(key);
    return v ? v->GetDouble() : 0.0;
}
CefString CefDictionaryValue::GetString(const CefString& key) const
{
    CefValue* v = Find(key);
    return v ? v->GetString() : CefString();
}
CefRefPtr<CefBinaryValue> CefDictionaryValue::GetBinary(const CefString& key) const
{
    CefValue* v = Find(key);
    return v ? v->GetBinary() : nullptr;
}
CefRefPtr<CefDictionaryValue> CefDictionaryValue::GetDictionary(const CefString& key) const
{
    CefValue* v = Find(key);
    return v ? v->GetDictionary() : nullptr;
}
CefRefPtr<CefListValue> CefDictionaryValue::GetList(const CefString& key) const
{
    CefValue* v = Find(key);
    return v ? v->GetList() : nullptr;
}

bool CefDictionaryValue::SetValue(const CefString& key, CefRefPtr<CefValue> value)
{
    if (!value)
        return false;
    // Stores a copy, so later changes to the caller's value do not reach the dictionary.
    items_[key.utf8()] = value->Copy();
    return true;
}
bool CefDictionaryValue::SetNull(const CefString& key)
{
    return Slot(key)->SetNull();
}
bool CefDictionaryValue::SetBool(const CefString& key, bool value)
{
    return Slot(key)->SetBool(value);
}
bool CefDictionaryValue::SetInt(const CefString& key, int value)
{
    return Slot(key)->SetInt(value);
}
bool CefDictionaryValue::SetDouble(const CefString& key, double value)
{
    return Slot(key)->SetDouble(value);
}
bool CefDictionaryValue::SetString(const CefString& key, const CefString& value)
{
    return Slot(key)->SetString(value);
}
bool CefDictionaryValue::SetBinary(const CefString& key, CefRefPtr<CefBinaryValue> value)
{
    // A null value is refused before Slot runs, so no empty entry is created for the key.
    return value && Slot(key)->SetBinary(value);
}
bool CefDictionaryValue::SetDictionary(const CefString& key, CefRefPtr<CefDictionaryValue> value)
{
    return value && Slot(key)->SetDictionary(value);
}
bool CefDictionaryValue::SetList(const CefString& key, CefRefPtr<CefListValue> value)
{
    return value && Slot(key)->SetList(value);
}

}  // namespace engine
