#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

namespace playback {

// Rewrites an HLS playlist so that libvlc opens nothing but the media relay: each
// URI in it (a line that is no tag or comment, and the URI attribute of any tag) is
// resolved against the playlist's own address (RFC 3986; curl's URL parser) and
// replaced by a relay
// address for it, http://127.0.0.1:<port>/<name>/<n>/<file name>. The relay serves
// that address from the resolved URL. The file name of the URL's path is kept, as
// libvlc picks a segment's format by it. A URI that resolves to anything but http
// or https, or does not resolve, becomes an address the relay refuses, so it is
// never opened.
//
// A line ends at LF, CR LF or a lone CR, and an attribute named URI is taken
// wherever one may begin (after the tag's colon, a comma, a space or a quote),
// quoted or not: however a reader splits the lines and lists, it finds no URI that
// was not rewritten. The text comes back with LF line ends and without a byte order
// mark.
//
// Each distinct URL keeps its number for the rewriter's life (a playlist read
// again names the same addresses), in a table of bounded size: past the bound new
// URLs are refused. Not thread-safe; the relay guards it.
class HlsPlaylistRewriter {
public:
    // What a playlist may be, and one of its lines, for it to be rewritten.
    static constexpr std::size_t kMaxPlaylistBytes = 4 * 1024 * 1024;
    static constexpr std::size_t kMaxLineBytes = 64 * 1024;
    // What the rewritten text may be: each URI grows to a relay address.
    static constexpr std::size_t kMaxOutputBytes = 16 * 1024 * 1024;
    // The table of URLs: entries and their bytes together.
    static constexpr std::size_t kMaxResources = 100000;
    static constexpr std::size_t kMaxTableBytes = 32 * 1024 * 1024;
    // The longest file name kept in a relay address.
    static constexpr std::size_t kMaxFileNameBytes = 96;

    // relayBase: the relay's own address without a slash at the end,
    // "http://127.0.0.1:<port>/<name>".
    explicit HlsPlaylistRewriter(std::string relayBase);

    // True for text that starts as a playlist does: "#EXTM3U", after an optional
    // UTF-8 byte order mark. length: what is there of it so far.
    static bool LooksLikePlaylist(const char* data, std::size_t length);
    // False once the bytes cannot be the start of a playlist, whatever follows.
    static bool MayBeginPlaylist(const char* data, std::size_t length);
    // The most bytes LooksLikePlaylist needs to decide.
    static constexpr std::size_t kSignatureBytes = 10;

    // The playlist, read from base (its address after redirects), rewritten into
    // out. False, with out untouched, for a playlist or a line over its bound, or
    // an output that would be.
    bool Rewrite(const std::string& playlist, const std::string& base, std::string* out);

    // How many URIs the last Rewrite refused (another scheme, unresolvable, or the
    // table full).
    std::size_t Refused() const { return refused_; }

    // The URL behind a number of a relay address, nullptr for a number never given.
    const std::string* Resource(std::size_t number) const;

    // The relay address that is always refused.
    std::string RefusedAddress() const { return relayBase_ + "/refused"; }

private:
    // The relay address for the reference as written in the playlist.
    std::string AddressFor(const std::string& reference, const std::string& base);
    // The reference's number in the table, 0 when it is refused.
    std::size_t NumberFor(const std::string& reference, const std::string& base, std::string* fileName);
    std::string RewriteTag(const std::string& line, const std::string& base);

    const std::string relayBase_;
    std::vector<std::string> urls_;  // number - 1 -> URL
    std::unordered_map<std::string, std::size_t> numbers_;
    std::size_t tableBytes_ = 0;
    std::size_t refused_ = 0;  // in the last Rewrite
};

}  // namespace playback
