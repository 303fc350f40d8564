#pragma once

// The one check of a URL from outside before it is fetched or played; each caller
// names the schemes its feature needs.

#include <initializer_list>

class QString;
class QUrl;

namespace common {

// True when url is valid, names a host ("http:///path" and "http://user@/path" name
// none) and its scheme is one of schemes, given in lower case ({"http", "https"}).
// Schemes compare without regard to case: "HTTP://host" is an http URL (QUrl keeps
// schemes in lower case). User info does not matter: the host is the one named
// after it.
bool IsAddressFor(const QUrl& url, std::initializer_list<const char*> schemes);

// The same for a text, read as QUrl's tolerant mode reads it: a space in a path is
// taken as "%20" (the web service sends file addresses so), one in the host makes
// the text no address. A text with an ASCII control character anywhere is none
// either (that mode would pass it on percent-encoded). An empty text is none.
bool IsAddressFor(const QString& text, std::initializer_list<const char*> schemes);

}  // namespace common
