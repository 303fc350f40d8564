#pragma once

// The one check of a URL from outside before it is fetched or played; each caller
// names the schemes its feature needs.

#include <initializer_list>

class QString;

namespace common {

// True when text, read as QUrl's tolerant mode reads it, is a valid URL that names
// a host ("http:///path" and "http://user@/path" name none) and whose scheme is one
// of schemes, given in lower case ({"http", "https"}). Schemes compare without
// regard to case: "HTTP://host" is an http URL. User info does not matter: the host
// is the one named after it. A space in a path is taken as "%20" (the web service
// sends file addresses so), one in the host makes the text no address. A text with
// an ASCII control character anywhere is none either (that mode would pass it on
// percent-encoded). An empty text is none. Addresses are checked as the text they
// arrive in, never after parsing: a parsed URL no longer shows its control
// characters.
bool IsAddressFor(const QString& text, std::initializer_list<const char*> schemes);

}  // namespace common
