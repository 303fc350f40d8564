/*
 * Builds the JavaScript texts sent to the board page: argument literals (quoted text, booleans,
 * numbers, colours), the command form and the two getter forms. Callers compose an argument string
 * with the literal helpers and pass it to CommandScript, or pass a call expression to a getter
 * form that reports ret back through CppCallback.
 */
#include "SlatrixScript.h"

#include "SlatrixColorText.h"

namespace slatrix {

std::string QuoteText(const char* text)
{
    return QuoteText(std::string(text ? text : ""));
}

std::string QuoteText(const std::string& text)
{
    std::string out;
    // Two extra bytes for the quotes; escapes grow the string past this. For example, a'b becomes
    // 'a\'b'.
    out.reserve(text.size() + 2);
    out.push_back('\'');
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\'':
            out += "\\'";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        // The line-terminator check needs both following bytes, so an E2 80 at the very end of the
        // text is copied unchanged.
        default:
            // U+2028 and U+2029 (E2 80 A8 / E2 80 A9) end a line inside a literal
            // for older script engines; written as escapes they are the same text.
            if (static_cast<unsigned char>(c) == 0xE2 && i + 2 < text.size() &&
                static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
                out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
                // Skips the two continuation bytes already represented by the escape.
                i += 2;
            } else {
                out.push_back(c);
            }
        }
    }
    out.push_back('\'');
    return out;
}

const char* BoolText(bool value)
{
    return value ? "true" : "false";
}

std::string SignedText(int32_t value)
{
    return std::to_string(value);
}

std::string UnsignedText(uint32_t value)
{
    return std::to_string(value);
}

std::string ColorArgument(const SlatrixColor& color)
{
    return "'" + ToColorText(color) + "'";
}

std::string ScriptUrl(const char* jsName)
{
    return std::string("board://") + jsName;
}

std::string CommandScript(const char* jsName, const std::string& arguments)
{
    std::string script;
    script.reserve(arguments.size() + 32);
    script += "this.board.";
    script += jsName;
    script += '(';
    script += arguments;
    script += ");";
    return script;
}

std::string GetterScript(const std::string& call, const char* methodName)
{
    // For example, the call "getToolType()" with the name "getToolType" gives a newline and tab,
    // then var ret = this.board.getToolType();, a newline and tab, then CppCallback('result',
    // 'getToolType', ret);, and a final newline and tab.
    return "\n\tvar ret = this.board." + call + ";\n\tCppCallback('result', '" + methodName + "', ret);\n\t";
}

std::string GetterScriptPlain(const std::string& call, const char* methodName)
{
    return "var ret = this.board." + call + ";CppCallback('result', '" + methodName + "', ret);";
}

}  // namespace slatrix
