#pragma once

#include "HttpRequestOptions.h"

#include <cstdint>
#include <string_view>

// Splits an answer's raw header block (the status line first, lines ended by
// CR LF) into names and values: each line at its first ": "; a line without one
// is a name with an empty value (so the status line appears as a name); empty
// lines are skipped; a repeated name keeps its last value.
HttpHeaders SplitResponseHeaders(std::string_view raw);

// The "Content-Length" value (exact name) as a decimal number: its leading digits,
// saturating at the largest value; 0 when absent or not a number.
uint64_t ContentLengthOf(const HttpHeaders& headers);
