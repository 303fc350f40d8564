/*
 * Wraps one JavaScript value for the render side as a tagged record, where kind_ decides which of
 * the public payload fields the getters read. Values are built in one of three ways: FromSnapshot
 * builds one from the bridge's snapshot of a call argument, the factory functions fill the public
 * fields directly, and MakeBuiltin ties a value to context state that other values can share. The
 * type predicates widen numbers as JavaScript does, and identity is pointer identity.
 * SetStringified stores how the page's JSON.stringify handled a call argument.
 */
#pragma once

#include <QJsonArray>
#include <QJsonValue>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/CefV8Value.h"

namespace engine {
namespace internal {

struct V8ContextState;

// A JavaScript value of the render half: a call argument as the page's bridge
// snapshot described it, a value made by CefV8Value::Create*, or one of the
// context's own objects (the global object, JSON, JSON.stringify).
class V8ValueImpl : public CefV8Value {
public:
    // Fixed at construction because kind_ is const. kOther answers false to every Is* predicate
    // except IsValid.
    enum class Kind {
        kUndefined,
        kNull,
        kBool,
        kInt,
        kUInt,
        kDouble,
        kDate,
        kString,
        kObject,
        kArray,
        kFunction,
        kOther
    };
    // kNone marks an ordinary value. The other three mark one of the context's own objects and can
    // only be set inside the class, since builtin_ is private.
    enum class Builtin { kNone, kGlobal, kJson, kStringify };
    // What the page's JSON.stringify gave for a call argument.
    enum class Stringified { kNotTaken, kString, kUndefined, kThrew };

    // All payload fields start zeroed or empty, and the caller fills the one that matches kind.
    explicit V8ValueImpl(Kind kind) : kind_(kind) {}
    // Nesting bound of snapshots; deeper values are kept as kOther.
    static constexpr int kMaxDepth = 64;

    // Builds a value from the bridge's snapshot of one value.
    static CefRefPtr<V8ValueImpl> FromSnapshot(const QJsonValue& snapshot);
    // The shared_ptr keeps the context state alive for as long as any value made from it is held.
    static CefRefPtr<V8ValueImpl> MakeBuiltin(Builtin builtin, std::shared_ptr<V8ContextState> state);

    // Replaces any earlier result. The text is moved in, so the caller's string is left in an
    // unspecified state.
    void SetStringified(Stringified how, std::string text)
    {
        stringified_ = how;
        stringified_text_ = std::move(text);
    }

    // CefV8Value
    bool IsValid() override { return true; }
    bool IsUndefined() override { return kind_ == Kind::kUndefined; }
    bool IsNull() override { return kind_ == Kind::kNull; }
    bool IsBool() override { return kind_ == Kind::kBool; }
    bool IsInt() override { return kind_ == Kind::kInt; }
    // Numbers widen: kInt answers true to IsInt, IsUInt and IsDouble, while kUInt answers true
    // only to the last two.
    bool IsUInt() override { return kind_ == Kind::kInt || kind_ == Kind::kUInt; }
    bool IsDouble() override { return kind_ == Kind::kInt || kind_ == Kind::kUInt || kind_ == Kind::kDouble; }
    bool IsDate() override { return kind_ == Kind::kDate; }
    bool IsString() override { return kind_ == Kind::kString; }
    // Arrays and functions both count as objects, so three kinds answer true here.
    bool IsObject() override { return kind_ == Kind::kObject || kind_ == Kind::kArray || kind_ == Kind::kFunction; }
    bool IsArray() override { return kind_ == Kind::kArray; }
    bool IsFunction() override { return kind_ == Kind::kFunction; }
    // Compares pointers, so two values built from identical data still differ.
    bool IsSame(CefRefPtr<CefV8Value> that) override { return that.get() == this; }

    // Returns false for any kind other than kBool, whatever bool_ holds.
    bool GetBoolValue() override { return kind_ == Kind::kBool && bool_; }
    int32_t GetIntValue() override;
    uint32_t GetUIntValue() override;
    double GetDoubleValue() override;
    // Returns an empty string for any kind other than kString.
    CefString GetStringValue() override { return kind_ == Kind::kString ? CefString(string_) : CefString(); }

    bool HasValue(const CefString& key) override;
    CefRefPtr<CefV8Value> GetValue(const CefString& key) override;
    CefRefPtr<CefV8Value> GetValue(int index) override;
    bool GetKeys(std::vector<CefString>& keys) override;
    bool SetValue(const CefString& key, CefRefPtr<CefV8Value> value, cef_v8_propertyattribute_t attribute) override;
    bool SetValue(int index, CefRefPtr<CefV8Value> value) override;
    // Returns 0 for any kind other than kArray, even when elements_ has entries.
    int GetArrayLength() override { return kind_ == Kind::kArray ? static_cast<int>(elements_.size()) : 0; }

    CefString GetFunctionName() override { return CefString(function_name_); }
    CefRefPtr<CefV8Handler> GetFunctionHandler() override { return handler_; }
    CefRefPtr<CefV8Value> ExecuteFunction(CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments) override;

    // Fields for the factory functions.
    bool bool_ = false;
    int32_t int_ = 0;
    uint32_t uint_ = 0;
    double double_ = 0.0;
    std::string string_;
    std::vector<CefRefPtr<CefV8Value>> elements_;
    std::vector<std::pair<std::string, CefRefPtr<CefV8Value>>> members_;
    std::string function_name_;
    CefRefPtr<CefV8Handler> handler_;

private:
    // depth counts the nesting so far and is bounded by kMaxDepth.
    static CefRefPtr<V8ValueImpl> FromSnapshot(const QJsonValue& snapshot, int depth);

    const Kind kind_;
    Builtin builtin_ = Builtin::kNone;
    std::shared_ptr<V8ContextState> state_;
    // Starts as kNotTaken and only SetStringified changes it.
    Stringified stringified_ = Stringified::kNotTaken;
    std::string stringified_text_;

    // CEF reference counting: the object deletes itself when its last reference is released.
    IMPLEMENT_REFCOUNTING(V8ValueImpl);
};

}  // namespace internal
}  // namespace engine
