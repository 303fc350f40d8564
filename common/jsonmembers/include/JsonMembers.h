#pragma once

// Lenient reading of members of outside JSON (jsoncpp values; RapidJsonMembers.h
// has the same readers for rapidjson values). One contract for every reader:
//
// - The value read from need not be an object: an array, a text, a number or null
//   has no members. A missing member and a null one read alike.
// - A member of another type than the one wanted reads as missing; nothing converts
//   between texts and numbers ("5" is no integer, 5 is no text).
// - Texts: a JSON string, as its UTF-8 bytes.
// - Integers: a whole number within the range of the result (64 or 32 bits,
//   signed), whether written 3, 3.0 or 3e0. A fraction, a number outside that range
//   (2^63, 1e19; 2^31 for 32 bits) and a boolean read as missing.
// - Booleans: true or false, or a number, which reads as true when it is not zero
//   (0.5 is true, 0 and -0.0 are false). A text ("true") reads as missing.
// - Objects and arrays: the member when it is one, else an empty one of that kind.
//
// The ...Member readers give the fallback for a member that reads as missing; the
// To... readers return false and leave the result untouched. None of them throws
// (jsoncpp's own operator[] and as...() do, on values of another type).

#include <cstdint>
#include <string>

#include <json/value.h>

namespace common {

// value[key] when value is an object that has it, else a null value.
const Json::Value& Member(const Json::Value& value, const char* key);

std::string StringMember(const Json::Value& value, const char* key, const std::string& fallback = std::string());
std::int64_t Int64Member(const Json::Value& value, const char* key, std::int64_t fallback = 0);
int Int32Member(const Json::Value& value, const char* key, int fallback = 0);
bool BoolMember(const Json::Value& value, const char* key, bool fallback = false);
// The member when it is an object (an array), else an empty object (array).
const Json::Value& ObjectMember(const Json::Value& value, const char* key);
const Json::Value& ArrayMember(const Json::Value& value, const char* key);

// The same rules for a value itself: an array's item, or a member read once and
// then told apart (missing, of the wanted type, of another).
bool ToString(const Json::Value& value, std::string& result);
bool ToInt64(const Json::Value& value, std::int64_t& result);
bool ToInt32(const Json::Value& value, int& result);
bool ToBool(const Json::Value& value, bool& result);

// The integer rules for a number that a parser holds as a double (whole and within
// the 64-bit range: -2^63 is inside it, 2^63 outside) and for the 32-bit range.
bool WholeNumberToInt64(double number, std::int64_t& result);
bool NarrowToInt32(std::int64_t wide, int& result);

}  // namespace common
