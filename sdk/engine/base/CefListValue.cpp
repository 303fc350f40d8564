/*
 * Keeps an ordered vector of reference-counted CefValue slots, addressed by position, with the
 * same access rules as the dictionary type. Writing past the end grows the list through Slot and
 * SetSize, filling any gap with fresh values. Reading past the end gives VTYPE_INVALID or a
 * default. GetValue shares container values and copies simple ones.
 */
#include "engine/CefListValue.h"

#include "engine/CefBinaryValue.h"
#include "engine/CefDictionaryValue.h"
#include "engine/CefValue.h"

namespace engine {

CefListValue::~CefListValue() = default;

CefRefPtr<CefListValue> CefListValue::Create()
{
    return new CefListValue();
}

CefRefPtr<CefListValue> CefListValue::Copy() const
{
    CefRefPtr<CefListValue> copy = Create();
    copy->items_.reserve(items_.size());
    for (const auto& item : items_)
        copy->items_.push_back(item->Copy());
    return copy;
}

bool CefListValue::IsEqual(CefRefPtr<CefListValue> that) const
{
    if (!that || that->items_.size() != items_.size())
        return false;
    for (size_t i = 0; i < items_.size(); ++i) {
        if (!items_[i]->IsEqual(that->items_[i]))
            return false;
    }
    return true;
}

bool CefListValue::SetSize(size_t size)
{
    const size_t old = items_.size();
    // Shrinking drops the tail. Growing leaves the new pointers null until the loop fills them, so
    // afterwards no slot is null.
    items_.resize(size);
    for (size_t i = old; i < size; ++i)
        items_[i] = CefValue::Create();
    return true;
}

bool CefListValue::Clear()
{
    items_.clear();
    return true;
}

bool CefListValue::Remove(size_t index)
{
    if (index >= items_.size())
        return false;
    // Later elements shift down by one, so their indices drop by one.
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

CefValue* CefListValue::Slot(size_t index)
{
    // Setting index 5 in a list of 2 grows it to 6 elements; indices 2 to 4 hold fresh values.
    if (index >= items_.size())
        SetSize(index + 1);
    return items_[index].get();
}

CefValueType CefListValue::GetType(size_t index) const
{
    return index < items_.size() ? items_[index]->GetType() : VTYPE_INVALID;
}

CefRefPtr<CefValue> CefListValue::GetValue(size_t index) const
{
    if (index >= items_.size())
        return nullptr;
    const CefValueType type = items_[index]->GetType();
    // Containers are returned shared and simple values copied, as in the dictionary.
    if (type == VTYPE_BINARY || type == VTYPE_DICTIONARY || type == VTYPE_LIST)
        return items_[index];
    return items_[index]->Copy();
}

bool CefListValue::GetBool(size_t index) const
{
    return index < items_.size() && items_[index]->GetBool();
}
int CefListValue::GetInt(size_t index) const
{
    return index < items_.size() ? items_[index]->GetInt() : 0;
}
double CefListValue::GetDouble(size_t index) const
{
    return index < items_.size() ? items_[index]->GetDouble() : 0.0;
}
CefString CefListValue::GetString(size_t index) const
{
    return index < items_.size() ? items_[index]->GetString() : CefString();
}
CefRefPtr<CefBinaryValue> CefListValue::GetBinary(size_t index) const
{
    return index < items_.size() ? items_[index]->GetBinary() : nullptr;
}
CefRefPtr<CefDictionaryValue> CefListValue::GetDictionary(size_t index) const
{
    return index < items_.size() ? items_[index]->GetDictionary() : nullptr;
}
CefRefPtr<CefListValue> CefListValue::GetList(size_t index) const
{
    return index < items_.size() ? items_[index]->GetList() : nullptr;
}

bool CefListValue::SetValue(size_t index, CefRefPtr<CefValue> value)
{
    if (!value)
        return false;
    // Slot only makes sure the index exists. Any fresh value it creates is then replaced by the
    // copy.
    CefRefPtr<CefValue> copy = value->Copy();
    Slot(index);
    items_[index] = copy;
    return true;
}
bool CefListValue::SetNull(size_t index)
{
    return Slot(index)->SetNull();
}
bool CefListValue::SetBool(size_t index, bool value)
{
    return Slot(index)->SetBool(value);
}
bool CefListValue::SetInt(size_t index, int value)
{
    return Slot(index)->SetInt(value);
}
bool CefListValue::SetDouble(size_t index, double value)
{
    return Slot(index)->SetDouble(value);
}
bool CefListValue::SetString(size_t index, const CefString& value)
{
    return Slot(index)->SetString(value);
}
bool CefListValue::SetBinary(size_t index, CefRefPtr<CefBinaryValue> value)
{
    return value && Slot(index)->SetBinary(value);
}
bool CefListValue::SetDictionary(size_t index, CefRefPtr<CefDictionaryValue> value)
{
    return value && Slot(index)->SetDictionary(value);
}
bool CefListValue::SetList(size_t index, CefRefPtr<CefListValue> value)
{
    return value && Slot(index)->SetList(value);
}

}  // namespace engine
