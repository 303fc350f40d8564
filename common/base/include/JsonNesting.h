#pragma once

// The cheap check that comes before parsing outside JSON: recursive parsers throw
// or overflow the stack on text nested deep enough, so such text is refused first.

#include <string_view>

namespace common {

// Whether the arrays and objects of text, counting "[" "{" "]" "}" outside its
// strings and comments, nest at most maxNesting deep. Comments are skipped as
// jsoncpp reads them ("/*" to "*/", "//" to the end of the line), which it accepts
// after a value even when told not to: a quote inside one starts no string, so it
// cannot hide the brackets after it. One pass without recursion; text that is
// not JSON is judged by the depth its brackets reach. A closer with nothing open is
// not counted (the parser refuses the text there anyway), so stray closers never
// make room for deeper nesting after them. Any thread.
bool NestingWithin(std::string_view text, int maxNesting);

}  // namespace common
