/*
 * Overloads of the jsoncpp readers for rapidjson values, so the same call names work on values
 * from either library. Member returns a shared static null for anything missing; the To... readers
 * test the value's type before reading it, and the ...Member readers pair the two with a fallback.
 * Integers go through the same WholeNumberToInt64 and NarrowToInt32 range checks as the jsoncpp
 * readers.
 */
#pragma once

// The readers of JsonMembers.h for rapidjson values, with the same contract
// (header-only; includers bring rapidjson). Of duplicate keys, rapidjson keeps
// every one and these readers take the first; jsoncpp keeps only the last.

#include "JsonMembers.h"

#include <rapidjson/document.h>

#include <cstdint>
#include <string>

namespace common {

inline const rapidjson::Value& Member(const rapidjson::Value& value, const char* key)
{
    static const rapidjson::Value null;
    if (!value.IsObject())
        return null;
    // FindMember scans the members in order and stops at the first match, so a duplicate key reads
    // as its first occurrence.
    const auto it = value.FindMember(key);
    return it == value.MemberEnd() ? null : it->value;
}

inline bool ToString(const rapidjson::Value& value, std::string& result)
{
    if (!value.IsString())
        return false;
    // Assigned with the stored length, so a string that holds a NUL byte is kept whole.
    result.assign(value.GetString(), value.GetStringLength());
    return true;
}

inline bool ToInt64(const rapidjson::Value& value, std::int64_t& result)
{
    // IsInt64 holds for every integer within the signed 64-bit range, whether rapidjson stored it
    // as signed or unsigned.
    if (value.IsInt64()) {
        result = value.GetInt64();
        return true;
    }
    // A whole number past INT64_MAX is a uint64 here, never a double: refused.
    return value.IsDouble() && WholeNumberToInt64(value.GetDouble(), result);
}

inline bool ToInt32(const rapidjson::Value& value, int& result)
{
    std::int64_t wide = 0;
    return ToInt64(value, wide) && NarrowToInt32(wide, result);
}

inline bool ToBool(const rapidjson::Value& value, bool& result)
{
    if (value.IsBool()) {
        result = value.GetBool();
        return true;
    }
    if (!value.IsNumber())
        return false;
    // Every stored number form converts through GetDouble; only zero compares equal, so 0.5 gives
    // true.
    result = value.GetDouble() != 0.0;
    return true;
}

inline std::string StringMember(const rapidjson::Value& value, const char* key,
                                const std::string& fallback = std::string())
{
    std::string result;
    return ToString(Member(value, key), result) ? result : fallback;
}

inline std::int64_t Int64Member(const rapidjson::Value& value, const char* key, std::int64_t fallback = 0)
{
    std::int64_t result = 0;
    return ToInt64(Member(value, key), result) ? result : fallback;
}

inline int Int32Member(const rapidjson::Value& value, const char* key, int fallback = 0)
{
    int result = 0;
    return ToInt32(Member(value, key), result) ? result : fallback;
}

inline bool BoolMember(const rapidjson::Value& value, const char* key, bool fallback = false)
{
    bool result = false;
    return ToBool(Member(value, key), result) ? result : fallback;
}

inline const rapidjson::Value& ObjectMember(const rapidjson::Value& value, const char* key)
{
    static const rapidjson::Value empty(rapidjson::kObjectType);
    const rapidjson::Value& member = Member(value, key);
    return member.IsObject() ? member : empty;
}

inline const rapidjson::Value& ArrayMember(const rapidjson::Value& value, const char* key)
{
    static const rapidjson::Value empty(rapidjson::kArrayType);
    const rapidjson::Value& member = Member(value, key);
    return member.IsArray() ? member : empty;
}

}  // namespace common
