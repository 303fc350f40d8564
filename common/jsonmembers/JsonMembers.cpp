/*
 * Every ...Member reader looks the key up with Member, which gives a shared static null for
 * anything missing, then converts with the matching To... reader and falls back when that refuses.
 * The integer readers share the range checks WholeNumberToInt64 and NarrowToInt32, so the 64-bit
 * and 32-bit rules differ only in the final narrowing.
 */
#include "JsonMembers.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace common {

bool WholeNumberToInt64(double number, std::int64_t& result)
{
    // 2^63 is exact as a double; INT64_MAX is not (it rounds up to 2^63).
    constexpr double kTwoTo63 = 9223372036854775808.0;
    // Example: 3.0 passes and gives 3; 2.5 fails the trunc test; 9.3e18 fails the upper bound; NaN
    // and the infinities fail isfinite before any comparison.
    if (!std::isfinite(number) || std::trunc(number) != number || number < -kTwoTo63 || number >= kTwoTo63)
        return false;
    result = static_cast<std::int64_t>(number);
    return true;
}

bool NarrowToInt32(std::int64_t wide, int& result)
{
    if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max())
        return false;
    result = static_cast<int>(wide);
    return true;
}

const Json::Value& Member(const Json::Value& value, const char* key)
{
    // Returned by reference, so every missing member shares this one static value.
    static const Json::Value null;
    if (!value.isObject())
        return null;
    // find on a const value looks the key up without adding it and gives nullptr when the key is
    // absent.
    const Json::Value* member = value.find(key, key + std::strlen(key));
    return member != nullptr ? *member : null;
}

bool ToString(const Json::Value& value, std::string& result)
{
    if (!value.isString())
        return false;
    result = value.asString();
    return true;
}

bool ToInt64(const Json::Value& value, std::int64_t& result)
{
    switch (value.type()) {
    case Json::intValue:
        result = value.asInt64();
        return true;
    case Json::uintValue:
        // Above INT64_MAX only a 64-bit unsigned holds it.
        if (value.asLargestUInt() > static_cast<Json::LargestUInt>(std::numeric_limits<std::int64_t>::max()))
            return false;
        result = static_cast<std::int64_t>(value.asLargestUInt());
        return true;
    case Json::realValue:
        return WholeNumberToInt64(value.asDouble(), result);
    default:
        return false;
    }
}

bool ToInt32(const Json::Value& value, int& result)
{
    std::int64_t wide = 0;
    return ToInt64(value, wide) && NarrowToInt32(wide, result);
}

bool ToBool(const Json::Value& value, bool& result)
{
    if (value.isBool()) {
        result = value.asBool();
        return true;
    }
    if (!value.isNumeric())
        return false;
    // Any numeric type goes through asDouble; -0.0 == 0.0 holds, so negative zero reads as false.
    result = value.asDouble() != 0.0;
    return true;
}

std::string StringMember(const Json::Value& value, const char* key, const std::string& fallback)
{
    std::string result;
    return ToString(Member(value, key), result) ? result : fallback;
}

std::int64_t Int64Member(const Json::Value& value, const char* key, std::int64_t fallback)
{
    std::int64_t result = 0;
    return ToInt64(Member(value, key), result) ? result : fallback;
}

int Int32Member(const Json::Value& value, const char* key, int fallback)
{
    int result = 0;
    return ToInt32(Member(value, key), result) ? result : fallback;
}

bool BoolMember(const Json::Value& value, const char* key, bool fallback)
{
    bool result = false;
    return ToBool(Member(value, key), result) ? result : fallback;
}

const Json::Value& ObjectMember(const Json::Value& value, const char* key)
{
    // A static empty object, so callers can iterate the result whatever the member held.
    static const Json::Value empty(Json::objectValue);
    const Json::Value& member = Member(value, key);
    return member.isObject() ? member : empty;
}

const Json::Value& ArrayMember(const Json::Value& value, const char* key)
{
    static const Json::Value empty(Json::arrayValue);
    const Json::Value& member = Member(value, key);
    return member.isArray() ? member : empty;
}

}  // namespace common
