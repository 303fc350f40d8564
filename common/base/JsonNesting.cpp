#include "JsonNesting.h"

#include <cstddef>

namespace common {

bool NestingWithin(std::string_view text, int maxNesting)
{
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;  // the escaped character cannot end the string
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '/' && i + 1 < text.size() && (text[i + 1] == '*' || text[i + 1] == '/')) {
            // An unterminated comment runs to the end: the parser refuses the text.
            const std::size_t end = text[i + 1] == '*' ? text.find("*/", i + 2) : text.find_first_of("\r\n", i + 2);
            if (end == std::string_view::npos)
                break;
            i = text[i + 1] == '*' ? end + 1 : end;
        } else if (c == '[' || c == '{') {
            if (++depth > maxNesting)
                return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

}  // namespace common
