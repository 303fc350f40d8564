#pragma once

// The guarded reading of GuardedJson.h for code that parses with rapidjson
// (header-only; includers bring rapidjson themselves).

#include "GuardedJson.h"

#include <rapidjson/document.h>

namespace common {

// Parses text into document with rapidjson's iterative parser (no recursion, the
// parse stack on the heap), after the same nesting bound as ReadJson. On anything
// but Ok the document is null. Refusals for depth are logged with what.
template <typename Document>
JsonRead ReadRapidJson(std::string_view text, Document& document, const char* what)
{
    if (!NestingWithin(text, kMaxJsonNesting)) {
        LogRefusedJson(what, JsonRead::TooDeep);
        document.SetNull();
        return JsonRead::TooDeep;
    }
    document.template Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    if (document.HasParseError()) {
        document.SetNull();
        return JsonRead::Malformed;
    }
    return JsonRead::Ok;
}

}  // namespace common
