/*
 * Implements the render process's CefV8Value as plain data. Values are built either from the JSON
 * snapshots the page's bridge sends (FromSnapshot) or by the CefV8Value Create functions, and they
 * read and write only their own fields. The builtin global, its JSON object and JSON.stringify are
 * the exception: they share their context's V8ContextState, so they stop answering once the
 * context is invalidated, and setting a function on the global records its handler in that state.
 * The getters convert between the number kinds.
 */
#include "V8ValueImpl.h"

#include <QJsonArray>
#include <cmath>
#include <limits>

#include "V8ContextImpl.h"

namespace engine {
namespace internal {

namespace {
// toStdString gives UTF-8, and a value that is not a string gives an empty string.
std::string Utf8(const QJsonValue& v)
{
    return v.toString().toStdString();
}
}  // namespace

// Snapshot forms (see BridgeScript): ["u"], ["n"], ["b", bool], ["i", int32],
// ["U", uint32], ["d", number | "NaN" | "Infinity" | "-Infinity" | "-0"],
// ["D", ms], ["s", text], ["a", [element...]], ["o", [key, value, ...]],
// ["f", [key, value, ...]], ["x"] (symbol, big integer, cycle, too deep).
CefRefPtr<V8ValueImpl> V8ValueImpl::FromSnapshot(const QJsonValue& snapshot)
{
    return FromSnapshot(snapshot, 0);
}

// A malformed snapshot yields kOther instead of failing: one that is not an array, has no tag, or
// has a tag longer than one character. So does nesting past kMaxDepth, which bounds recursion on
// deep input.
CefRefPtr<V8ValueImpl> V8ValueImpl::FromSnapshot(const QJsonValue& snapshot, int depth)
{
    const QJsonArray a = snapshot.toArray();
    const QString tag = a.at(0).toString();
    if (depth > kMaxDepth || tag.size() != 1)
        return new V8ValueImpl(Kind::kOther);
    switch (tag.at(0).unicode()) {
    case 'u':
        return new V8ValueImpl(Kind::kUndefined);
    case 'n':
        return new V8ValueImpl(Kind::kNull);
    case 'b': {
        CefRefPtr<V8ValueImpl> v(new V8ValueImpl(Kind::kBool));
        v->bool_ = a.at(1).toBool();
        return v;
    }
    case 'i': {
        CefRefPtr<V8ValueImpl> v(new V8ValueImpl(Kind::kInt));
        // JSON numbers arrive as doubles, so the int is truncated from one, and double_ holds the
        // same value.
        v->int_ = static_cast<int32_t>(a.at(1).toDouble());
        v->double_ = v->int_;
        return v;
    }
    case 'U': {
        CefRefPtr<V8ValueImpl> v(new V8ValueImpl(Kind::kUInt));
        v->uint_ = static_cast<uint32_t>(a.at(1).toDouble());
        v->double_ = v->uint_;
        return v;
    }
    case 'd': {
        CefRefPtr<V8ValueImpl> v(new V8ValueImpl(Kind::kDouble));
        const QJsonValue n = a.at(1);
        // NaN, the infinities and negative zero arrive as strings because JSON has no form for
        // them; an unrecognised string leaves double_ untouched by this branch.
        if (n.isString()) {
            const QString s = n.toString();
            if (s == QLatin1String("NaN"))
                v->double_ = std::numeric_limits<double>::quiet_NaN();
            else if (s == QLatin1String("Infinity"))
                v->double_ = std::numeric_limits<double>::infinity();
            else if (s == QLatin1String("-Infinity"))
                v->double_ = -std::numeric_limits<double>::infinity();
            else if (s == QLatin1String("-0"))
                v->double_ = -0.0;
        } else {
            v->double_ = n.toDouble();
        }
        return v;
    }
    case 'D': {
        CefRefPtr<V8ValueImpl> v(new V8ValueImpl(Kind::kDate));
        // A date is held as milliseconds, which GetDoubleValue returns.
        v->double_ = a.at(1).toDouble();
        return v;
    }
    case 's': {
        CefRefPtr<V8ValueImpl> v(new V8ValueImpl(Kind::kString));
        v->string_ = Utf8(a.at(1));
        return v;
    }
    case 'a': {
        CefRefPtr<V8ValueImpl> v(new V8ValueImpl(Kind::kArray));
        const QJsonArray elements = a.at(1).toArray();
        v->elements_.reserve(static_cast<size_t>(elements.size()));
        // Each element is parsed one level deeper. Elements past the depth limit become kOther
        // rather than being dropped, so indices stay aligned.
        for (const QJsonValue& e : elements)
            v->elements_.push_back(FromSnapshot(e, depth + 1).get());
        return v;
    }
    case 'o':
    case 'f': {
        // 'o' and 'f' share the key/value form and differ only in kind. No handler is attached, so
        // ExecuteFunction returns null for such a function.
        CefRefPtr<V8ValueImpl> v(new V8ValueImpl(tag == QLatin1String("f") ? Kind::kFunction : Kind::kObject));
        const QJsonArray members = a.at(1).toArray();
        // Pairs are read two entries at a time, so a trailing key with no value is skipped: ["a",
        // ["i",1], "b"] yields only member "a".
        for (int i = 0; i + 1 < members.size(); i += 2) {
            v->members_.emplace_back(Utf8(members.at(i)), FromSnapshot(members.at(i + 1), depth + 1).get());
        }
        return v;
    }
    default:
        return new V8ValueImpl(Kind::kOther);
    }
}

CefRefPtr<V8ValueImpl> V8ValueImpl::MakeBuiltin(Builtin builtin, std::shared_ptr<V8ContextState> state)
{
    // stringify is a function while the global and JSON are objects; all three share the state, so
    // they follow the context's validity.
    CefRefPtr<V8ValueImpl> v(new V8ValueImpl(builtin == Builtin::kStringify ? Kind::kFunction : Kind::kObject));
    v->builtin_ = builtin;
    v->state_ = std::move(state);
    if (builtin == Builtin::kStringify)
        v->function_name_ = "stringify";
    return v;
}

int32_t V8ValueImpl::GetIntValue()
{
    switch (kind_) {
    case Kind::kInt:
        return int_;
    case Kind::kUInt:
        return static_cast<int32_t>(uint_);
    case Kind::kDouble:
        // Non-finite doubles give 0. Finite ones truncate toward zero through int64 and then
        // narrow, so 3.9 gives 3 and -2.5 gives -2.
        return std::isfinite(double_) ? static_cast<int32_t>(static_cast<int64_t>(double_)) : 0;
    default:
        return 0;
    }
}

uint32_t V8ValueImpl::GetUIntValue()
{
    switch (kind_) {
    case Kind::kInt:
        // Negative ints wrap, so -1 gives 4294967295.
        return static_cast<uint32_t>(int_);
    case Kind::kUInt:
        return uint_;
    case Kind::kDouble:
        // The double takes the same path as in GetIntValue: -1.0 becomes int64 -1, then 4294967295
        // as uint32.
        return std::isfinite(double_) ? static_cast<uint32_t>(static_cast<int64_t>(double_)) : 0;
    default:
        return 0;
    }
}

double V8ValueImpl::GetDoubleValue()
{
    switch (kind_) {
    case Kind::kInt:
        return int_;
    case Kind::kUInt:
        return uint_;
    case Kind::kDouble:
    // A date's milliseconds come back as its double.
    case Kind::kDate:
        return double_;
    default:
        return 0.0;
    }
}

bool V8ValueImpl::HasValue(const CefString& key)
{
    // True only when GetValue finds a value, so GetValue's builtin rules apply here too.
    return GetValue(key) != nullptr;
}

CefRefPtr<CefV8Value> V8ValueImpl::GetValue(const CefString& key)
{
    if (!IsObject())
        return nullptr;
    // Beyond its own members, the global knows only JSON, and only while the context is valid and
    // the page has JSON; any other key falls through to members_.
    if (builtin_ == Builtin::kGlobal) {
        if (!state_->valid)
            return nullptr;
        // Each lookup makes a fresh JSON object, and all of them share the one state.
        if (key.utf8() == "JSON" && state_->has_json)
            return MakeBuiltin(Builtin::kJson, state_).get();
    } else if (builtin_ == Builtin::kJson) {
        if (!state_->valid)
            return nullptr;
        if (key.utf8() == "stringify" && state_->has_stringify)
            return MakeBuiltin(Builtin::kStringify, state_).get();
        // The JSON object has no members of its own; stringify is the only key it answers.
        return nullptr;
    }
    for (auto& m : members_) {
        if (m.first == key.utf8())
            return m.second;
    }
    return nullptr;
}

CefRefPtr<CefV8Value> V8ValueImpl::GetValue(int index)
{
    // Negative and out-of-range indices give null, not undefined.
    if (kind_ != Kind::kArray || index < 0 || static_cast<size_t>(index) >= elements_.size())
        return nullptr;
    return elements_[static_cast<size_t>(index)];
}

bool V8ValueImpl::GetKeys(std::vector<CefString>& keys)
{
    keys.clear();
    // Builtins list no keys and return whatever IsObject says; a non-object gives false with an
    // empty list.
    if (!IsObject() || builtin_ != Builtin::kNone)
        return IsObject();
    if (kind_ == Kind::kArray) {
        // Array keys are the indices as decimal strings: "0", "1" and so on.
        for (size_t i = 0; i < elements_.size(); ++i)
            keys.emplace_back(std::to_string(i));
        return true;
    }
    for (auto& m : members_)
        keys.emplace_back(m.first);
    return true;
}

bool V8ValueImpl::SetValue(const CefString& key, CefRefPtr<CefV8Value> value, cef_v8_propertyattribute_t)
{
    if (!IsObject() || !value)
        return false;
    if (builtin_ == Builtin::kGlobal) {
        // Only native functions reach the page from here: the page's bridge
        // defines them and routes their calls to the bound handler.
        if (!state_->valid || !value->IsFunction() || !value->GetFunctionHandler())
            return false;
        // The handler is stored under its name, so a second function with the same name replaces
        // the first handler.
        state_->functions[key.utf8()] = value->GetFunctionHandler();
        return true;
    }
    // The JSON and stringify builtins accept no properties.
    if (builtin_ != Builtin::kNone)
        return false;
    // An existing key is replaced in place, which keeps insertion order; a new key is appended at
    // the end. The search is linear in the number of members.
    for (auto& m : members_) {
        if (m.first == key.utf8()) {
            m.second = value;
            return true;
        }
    }
    members_.emplace_back(key.utf8(), value);
    return true;
}

bool V8ValueImpl::SetValue(int index, CefRefPtr<CefV8Value> value)
{
    if (kind_ != Kind::kArray || index < 0 || !value)
        return false;
    if (static_cast<size_t>(index) >= elements_.size()) {
        // Growing fills the gap with undefined values, so setting index 3 on an empty array gives
        // [undefined, undefined, undefined, value]. The loop visits every element but fills only
        // the new empty slots.
        elements_.resize(static_cast<size_t>(index) + 1);
        for (auto& e : elements_) {
            if (!e)
                e = new V8ValueImpl(Kind::kUndefined);
        }
    }
    elements_[static_cast<size_t>(index)] = value;
    return true;
}

CefRefPtr<CefV8Value> V8ValueImpl::ExecuteFunction(CefRefPtr<CefV8Value>, const CefV8ValueList& arguments)
{
    // Only stringify can be called, only while its context is valid, and only with a first
    // argument.
    if (builtin_ != Builtin::kStringify || !state_->valid || arguments.empty() || !arguments[0])
        return nullptr;
    V8ValueImpl* arg = static_cast<V8ValueImpl*>(arguments[0].get());
    // Nothing is stringified here; the answer is the outcome already stored on the argument. A
    // stored string becomes a new string value, undefined gives undefined, and a throw or a value
    // never stringified gives null.
    switch (arg->stringified_) {
    case Stringified::kString: {
        CefRefPtr<V8ValueImpl> v(new V8ValueImpl(Kind::kString));
        v->string_ = arg->stringified_text_;
        return v.get();
    }
    case Stringified::kUndefined:
        return new V8ValueImpl(Kind::kUndefined);
    case Stringified::kThrew:
    case Stringified::kNotTaken:
    default:
        return nullptr;
    }
}

}  // namespace internal

using internal::V8ValueImpl;

CefRefPtr<CefV8Value> CefV8Value::CreateUndefined()
{
    return new V8ValueImpl(V8ValueImpl::Kind::kUndefined);
}
CefRefPtr<CefV8Value> CefV8Value::CreateNull()
{
    return new V8ValueImpl(V8ValueImpl::Kind::kNull);
}
CefRefPtr<CefV8Value> CefV8Value::CreateBool(bool value)
{
    CefRefPtr<V8ValueImpl> v(new V8ValueImpl(V8ValueImpl::Kind::kBool));
    v->bool_ = value;
    return v.get();
}
CefRefPtr<CefV8Value> CefV8Value::CreateInt(int32_t value)
{
    CefRefPtr<V8ValueImpl> v(new V8ValueImpl(V8ValueImpl::Kind::kInt));
    v->int_ = value;
    return v.get();
}
CefRefPtr<CefV8Value> CefV8Value::CreateUInt(uint32_t value)
{
    // As in V8: a uint32 that fits int32 is an int.
    if (value <= static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
        return CreateInt(static_cast<int32_t>(value));
    // Only values above 2147483647, such as 3000000000, stay kUInt.
    CefRefPtr<V8ValueImpl> v(new V8ValueImpl(V8ValueImpl::Kind::kUInt));
    v->uint_ = value;
    return v.get();
}
CefRefPtr<CefV8Value> CefV8Value::CreateDouble(double value)
{
    CefRefPtr<V8ValueImpl> v(new V8ValueImpl(V8ValueImpl::Kind::kDouble));
    v->double_ = value;
    return v.get();
}
CefRefPtr<CefV8Value> CefV8Value::CreateString(const CefString& value)
{
    CefRefPtr<V8ValueImpl> v(new V8ValueImpl(V8ValueImpl::Kind::kString));
    v->string_ = value.utf8();
    return v.get();
}
CefRefPtr<CefV8Value> CefV8Value::CreateObject()
{
    return new V8ValueImpl(V8ValueImpl::Kind::kObject);
}
CefRefPtr<CefV8Value> CefV8Value::CreateArray(int length)
{
    CefRefPtr<V8ValueImpl> v(new V8ValueImpl(V8ValueImpl::Kind::kArray));
    // Each slot starts as its own undefined value, so a length of 3 gives three elements; a length
    // of 0 or less gives an empty array.
    for (int i = 0; i < length; ++i)
        v->elements_.push_back(new V8ValueImpl(V8ValueImpl::Kind::kUndefined));
    return v.get();
}
CefRefPtr<CefV8Value> CefV8Value::CreateFunction(const CefString& name, CefRefPtr<CefV8Handler> handler)
{
    CefRefPtr<V8ValueImpl> v(new V8ValueImpl(V8ValueImpl::Kind::kFunction));
    v->function_name_ = name.utf8();
    // This is the handler that SetValue on the global object records under the key.
    v->handler_ = handler;
    return v.get();
}

}  // namespace engine
