#pragma once

#include <cstddef>

#include "engine/CefBinaryValue.h"
#include "engine/CefRefPtr.h"
#include "engine/CefString.h"
#include "engine/CefTypes.h"
#include "engine/CefValue.h"

namespace engine {

// JSON (RFC 8259) to a value: integers that fit 32 bits become VTYPE_INT,
// other numbers VTYPE_DOUBLE; a repeated key keeps its last value. Null when
// the text is not valid JSON (invalid UTF-8, nesting deeper than 200, trailing
// text; trailing commas only with JSON_PARSER_ALLOW_TRAILING_COMMAS).
// Any thread.
CefRefPtr<CefValue> CefParseJSON(const CefString& json_string, cef_json_parser_options_t options);
CefRefPtr<CefValue> CefParseJSON(const void* json, size_t json_size, cef_json_parser_options_t options);
// As CefParseJSON; on failure error_msg_out says what and where.
CefRefPtr<CefValue> CefParseJSONAndReturnError(const CefString& json_string, cef_json_parser_options_t options,
                                               CefString& error_msg_out);

// A value as JSON text: dictionary keys sorted, doubles always with a
// fraction or exponent ("1.0"), '<' and U+2028/U+2029 escaped. Empty text for
// a null value, a binary value (unless omitted by the option) or a
// non-finite double. Any thread.
CefString CefWriteJSON(CefRefPtr<CefValue> node, cef_json_writer_options_t options);

// Standard base64 with padding. Any thread.
CefString CefBase64Encode(const void* data, size_t data_size);
// Null for empty or malformed input (wrong alphabet, length or padding).
CefRefPtr<CefBinaryValue> CefBase64Decode(const CefString& data);

// MIME type for a file extension without the dot, case-insensitive; empty
// when unknown. Any thread.
CefString CefGetMimeType(const CefString& extension);

}  // namespace engine
