#pragma once

// How colours travel to and from the board page: "rgba(r, g, b, alpha)" with the
// alpha as a fraction. Both directions use the C locale's number forms whatever the
// process locale is (the page always writes a decimal point).

#include "SlatrixTypes.h"

#include <string>

namespace slatrix {

// "rgba(%hhu, %hhu, %hhu, %f)" of r, g, b and a / 255 (double), six decimals.
std::string ToColorText(const SlatrixColor& color);

// Reads a text of the same form with scanf rules. Fields start at 0 and those that
// cannot be read stay 0; the alpha is the fraction read as a float times 255
// (single precision), truncated toward zero, keeping the low 8 bits. Null gives
// {0, 0, 0, 0}.
SlatrixColor ParseColorText(const char* text);
SlatrixColor ParseColorText(const std::string& text);

}  // namespace slatrix
