#pragma once

#include <string>

#include "engine/CefValue.h"

namespace engine {
namespace internal {

// Writes engine values as JSON. Returns false for what JSON cannot hold
// (binary values unless omitted, non-finite doubles).
bool WriteJson(const CefValue& value, int options, std::string& out);
// Appends text as a JSON string literal with its quotes.
void AppendJsonString(const std::string& text, std::string& out);

}  // namespace internal
}  // namespace engine
