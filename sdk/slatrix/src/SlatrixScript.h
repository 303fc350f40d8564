#pragma once

// The texts of the JavaScript command channel to the board page: how arguments are
// written into a script, the two script forms and their script URLs.
//
// Commands run "this.board.<name>(<arguments>);" under "board://<name>". Getters
// run "var ret = this.board.<call>;" followed by the CppCallback statement that
// hands ret back as the "result" message named after the getter.

#include "SlatrixTypes.h"

#include <cstdint>
#include <string>

namespace slatrix {

// A JavaScript string literal between single quotes holding exactly text (null
// counts as the empty text): backslash, single quote, carriage return, line feed
// and the two Unicode line terminators are written as escapes.
std::string QuoteText(const char* text);
std::string QuoteText(const std::string& text);

// "true" or "false".
const char* BoolText(bool value);
// Decimal digits, a leading "-" for negative values.
std::string SignedText(int32_t value);
std::string UnsignedText(uint32_t value);
// The colour's rgba text between single quotes.
std::string ColorArgument(const SlatrixColor& color);

// "board://" + jsName.
std::string ScriptUrl(const char* jsName);

// "this.board." + jsName + "(" + arguments + ");".
std::string CommandScript(const char* jsName, const std::string& arguments);

// The getter script for a call without arguments, laid out with a newline and a
// tab before each statement and at the end.
std::string GetterScript(const std::string& call, const char* methodName);
// The getter script for a call with a text argument (or the host's own
// expression): the two statements with no layout characters.
std::string GetterScriptPlain(const std::string& call, const char* methodName);

}  // namespace slatrix
