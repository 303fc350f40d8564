/*
 * Turns an HLS playlist into one whose every URI leads to the relay: Rewrite splits the text into
 * lines, hands tag lines to RewriteTag and other lines to AddressFor, and AddressFor asks
 * NumberFor to resolve each reference with curl's URL API and number it. The number table (urls_,
 * numbers_, tableBytes_) lasts across calls and is what Resource reads when the relay is asked for
 * an address; refused_ counts only within one Rewrite.
 */
#include "HlsPlaylistRewriter.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace playback {

namespace {

constexpr char kBom[] = "\xEF\xBB\xBF";
constexpr char kSignature[] = "#EXTM3U";

// These deleters free curl's URL handle and strings when they leave scope, so every early return
// in NumberFor releases them.
struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using Url = std::unique_ptr<CURLU, UrlDeleter>;

struct PartDeleter {
    void operator()(char* part) const { curl_free(part); }
};
using Part = std::unique_ptr<char, PartDeleter>;

// Null when curl has no such part or the call fails, so callers test the result before using it.
Part GetPart(CURLU* url, CURLUPart which)
{
    char* part = nullptr;
    if (curl_url_get(url, which, &part, 0) != CURLUE_OK)
        return nullptr;
    return Part(part);
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string Trimmed(const std::string& text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && IsSpace(text[first]))
        ++first;
    while (last > first && IsSpace(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

// The last segment of a URL's path, in characters that need no quoting anywhere.
std::string FileName(const char* path)
{
    const char* slash = path ? std::strrchr(path, '/') : nullptr;
    const char* name = slash ? slash + 1 : (path ? path : "");
    std::string file;
    // For example the path "/v/a b%20.ts" keeps "a_b_20.ts"; the loop stops after
    // kMaxFileNameBytes characters.
    for (; *name && file.size() < HlsPlaylistRewriter::kMaxFileNameBytes; ++name) {
        const char c = *name;
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '-' || c == '_' || c == '~';
        file.push_back(plain ? c : '_');
    }
    // A path ending in a slash, or no path at all, gives "media", so an address never ends in an
    // empty segment.
    return file.empty() ? std::string("media") : file;
}

// Where an attribute named URI starts in a tag line, from `from` on: "URI=" in any
// case, at the start of the attribute list or after a separator, which is where
// any reading of the list may start a name.
std::size_t FindUriAttribute(const std::string& line, std::size_t from)
{
    for (std::size_t at = from; at + 4 <= line.size(); ++at) {
        const char before = at == 0 ? '\0' : line[at - 1];
        if (before != ':' && before != ',' && !IsSpace(before) && before != '"')
            continue;
        if ((line[at] == 'U' || line[at] == 'u') && (line[at + 1] == 'R' || line[at + 1] == 'r') &&
            (line[at + 2] == 'I' || line[at + 2] == 'i') && line[at + 3] == '=')
            return at;
    }
    return std::string::npos;
}

}  // namespace

HlsPlaylistRewriter::HlsPlaylistRewriter(std::string relayBase) : relayBase_(std::move(relayBase))
{
}

bool HlsPlaylistRewriter::LooksLikePlaylist(const char* data, std::size_t length)
{
    std::size_t at = 0;
    // length - at cannot wrap, as at is 3 only when length is at least 3; five bytes without a BOM
    // are too short and give false.
    if (length >= 3 && std::memcmp(data, kBom, 3) == 0)
        at = 3;
    const std::size_t signature = sizeof kSignature - 1;
    return length - at >= signature && std::memcmp(data + at, kSignature, signature) == 0;
}

bool HlsPlaylistRewriter::MayBeginPlaylist(const char* data, std::size_t length)
{
    // Only the bytes present are compared: "#EXT" matches the start of "#EXTM3U" and gives true,
    // while "#EXX" matches neither start and gives false.
    const std::string withBom = std::string(kBom) + kSignature;
    for (const std::string& start : {std::string(kSignature), withBom}) {
        const std::size_t n = std::min(length, start.size());
        if (std::memcmp(data, start.data(), n) == 0)
            return true;
    }
    return false;
}

bool HlsPlaylistRewriter::Rewrite(const std::string& playlist, const std::string& base, std::string* out)
{
    if (playlist.size() > kMaxPlaylistBytes)
        return false;
    // Reset on each call, so Refused reports the last playlist alone.
    refused_ = 0;
    std::string text;
    // A byte order mark is skipped only at the very start of the text.
    std::size_t from = playlist.compare(0, 3, kBom) == 0 ? 3 : 0;
    while (from < playlist.size()) {
        // A line ends at LF, CR LF or a lone CR: a reader that breaks lines at any
        // of them must find no line that was not rewritten.
        std::size_t end = playlist.find_first_of("\r\n", from);
        if (end == std::string::npos)
            end = playlist.size();
        if (end - from > kMaxLineBytes)
            return false;
        const std::string line = playlist.substr(from, end - from);
        // from steps over the CR or LF, and over one more byte for CR LF: "a\r\nb" gives the lines
        // "a" and "b" with no empty line between.
        from = end + 1;
        if (end + 1 < playlist.size() && playlist[end] == '\r' && playlist[end + 1] == '\n')
            ++from;
        // Tags and comments both start with '#'; a comment with no URI attribute comes back
        // unchanged.
        if (!line.empty() && line[0] == '#') {
            text += RewriteTag(line, base);
        } else {
            const std::string reference = Trimmed(line);
            // Blank and whitespace-only lines are kept as written; any other line is a URI,
            // trimmed before it is resolved.
            text += reference.empty() ? line : AddressFor(reference, base);
        }
        text.push_back('\n');
        // Checked after each line, so a growing output stops as soon as it passes the bound, and
        // out is left untouched.
        if (text.size() > kMaxOutputBytes)
            return false;
    }
    *out = std::move(text);
    return true;
}

std::string HlsPlaylistRewriter::RewriteTag(const std::string& line, const std::string& base)
{
    std::string rewritten;
    std::size_t copied = 0;
    // Each search starts where the last value ended, so text inside a value already rewritten is
    // never searched again.
    for (std::size_t at = FindUriAttribute(line, 0); at != std::string::npos; at = FindUriAttribute(line, copied)) {
        std::size_t valueStart = at + 4;
        std::size_t valueEnd = 0;
        std::size_t next = 0;
        // A quoted value runs to the next quote, or to the line's end when there is none; an
        // unquoted one runs to the next comma.
        if (valueStart < line.size() && line[valueStart] == '"') {
            ++valueStart;
            const std::size_t quote = line.find('"', valueStart);
            valueEnd = quote == std::string::npos ? line.size() : quote;
            next = quote == std::string::npos ? line.size() : quote + 1;
        } else {
            const std::size_t comma = line.find(',', valueStart);
            valueEnd = comma == std::string::npos ? line.size() : comma;
            next = valueEnd;
        }
        // Everything up to and including "URI=" is kept and the address is always written quoted:
        // URI=k.key becomes URI="<relay base>/<n>/k.key".
        rewritten.append(line, copied, at + 4 - copied);
        rewritten += '"' + AddressFor(Trimmed(line.substr(valueStart, valueEnd - valueStart)), base) + '"';
        copied = next;
    }
    rewritten.append(line, copied, std::string::npos);
    return rewritten;
}

std::string HlsPlaylistRewriter::AddressFor(const std::string& reference, const std::string& base)
{
    std::string fileName;
    const std::size_t number = NumberFor(reference, base, &fileName);
    // Zero is the refusal mark; numbers given out start at 1.
    if (number == 0) {
        ++refused_;
        return RefusedAddress();
    }
    // For example relay base ".../r", number 3 and file name "a.ts" give ".../r/3/a.ts".
    return relayBase_ + "/" + std::to_string(number) + "/" + fileName;
}

std::size_t HlsPlaylistRewriter::NumberFor(const std::string& reference, const std::string& base, std::string* fileName)
{
    // The base is set first and the reference is then set on the same handle, so curl resolves a
    // relative reference against the base and an absolute one replaces it; dropping the fragment
    // makes "a.ts#x" and "a.ts" share one number.
    const Url url(curl_url());
    if (!url || reference.empty() || curl_url_set(url.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_URL, reference.c_str(), 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_FRAGMENT, nullptr, 0) != CURLUE_OK)
        return 0;
    const Part scheme = GetPart(url.get(), CURLUPART_SCHEME);
    if (!scheme || (std::strcmp(scheme.get(), "http") != 0 && std::strcmp(scheme.get(), "https") != 0))
        return 0;
    const Part whole = GetPart(url.get(), CURLUPART_URL);
    if (!whole)
        return 0;
    const std::string resolved = whole.get();
    std::size_t number = 0;
    // A URL already in the table keeps its number even when the table is full; only new URLs count
    // against the bounds.
    const auto found = numbers_.find(resolved);
    if (found != numbers_.end()) {
        number = found->second;
    } else {
        if (urls_.size() >= kMaxResources || tableBytes_ + resolved.size() > kMaxTableBytes)
            return 0;
        urls_.push_back(resolved);
        // The number is the new size, so number n sits at urls_[n - 1], where Resource reads it.
        number = urls_.size();
        numbers_.emplace(resolved, number);
        tableBytes_ += resolved.size();
    }
    // A missing path gives null, which FileName turns into "media".
    const Part path = GetPart(url.get(), CURLUPART_PATH);
    *fileName = FileName(path.get());
    return number;
}

const std::string* HlsPlaylistRewriter::Resource(std::size_t number) const
{
    // Zero, and any number past the table, gives nullptr.
    if (number == 0 || number > urls_.size())
        return nullptr;
    return &urls_[number - 1];
}

}  // namespace playback
