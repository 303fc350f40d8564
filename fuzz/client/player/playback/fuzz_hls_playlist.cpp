// Any playlist, read from any of a few addresses: every URI of the rewritten text
// (each line that is no tag or comment, each URI attribute of a tag) is a relay
// address of an http or https URL or the refused one, the text stays within its
// bound, and a second reading gives the same addresses.
#include "HlsPlaylistRewriter.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

const std::string kRelay = "http://127.0.0.1:4321/0123456789abcdef";

const char* const kBases[] = {
    "http://media.example/rec/index.m3u8",
    "https://cdn.example:8443/a/b/master.m3u8?token=x#frag",
    "http://127.0.0.1:8080/",
    "https://user:pw@host.example/live",
};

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

// A relay address that the rewriter gave for an http(s) URL, or the refused one.
void CheckAddress(const playback::HlsPlaylistRewriter& rewriter, const std::string& address)
{
    if (address == rewriter.RefusedAddress())
        return;
    if (address.compare(0, kRelay.size() + 1, kRelay + "/") != 0)
        std::abort();
    const std::size_t slash = address.find('/', kRelay.size() + 1);
    if (slash == std::string::npos || slash == kRelay.size() + 1 || slash + 1 == address.size())
        std::abort();
    std::size_t number = 0;
    for (std::size_t at = kRelay.size() + 1; at < slash; ++at) {
        if (address[at] < '0' || address[at] > '9')
            std::abort();
        number = number * 10 + std::size_t(address[at] - '0');
    }
    const std::string* url = rewriter.Resource(number);
    if (!url || (url->compare(0, 7, "http://") != 0 && url->compare(0, 8, "https://") != 0))
        std::abort();
    for (std::size_t at = slash + 1; at < address.size(); ++at) {
        const char c = address[at];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
              c == '_' || c == '~'))
            std::abort();
    }
}

void CheckTag(const playback::HlsPlaylistRewriter& rewriter, const std::string& line)
{
    for (std::size_t at = 1; at + 4 <= line.size(); ++at) {
        const char before = line[at - 1];
        if (before != ':' && before != ',' && before != '"' && !IsSpace(before))
            continue;
        if ((line[at] | 0x20) != 'u' || (line[at + 1] | 0x20) != 'r' || (line[at + 2] | 0x20) != 'i' ||
            line[at + 3] != '=')
            continue;
        // Every URI attribute is a quoted relay address.
        const std::size_t open = at + 4;
        if (open >= line.size() || line[open] != '"')
            std::abort();
        const std::size_t close = line.find('"', open + 1);
        if (close == std::string::npos)
            std::abort();
        CheckAddress(rewriter, line.substr(open + 1, close - open - 1));
        at = close;
    }
}

void Check(const playback::HlsPlaylistRewriter& rewriter, const std::string& text)
{
    if (text.size() > playback::HlsPlaylistRewriter::kMaxOutputBytes)
        std::abort();
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(from, end - from);
        from = end + 1;
        if (line.find('\r') != std::string::npos)
            std::abort();
        if (!line.empty() && line[0] == '#')
            CheckTag(rewriter, line);
        else if (!Trimmed(line).empty())
            CheckAddress(rewriter, line);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string base = kBases[data[0] % (sizeof kBases / sizeof kBases[0])];
    const std::string playlist(reinterpret_cast<const char*>(data) + 1, size - 1);
    playback::HlsPlaylistRewriter rewriter(kRelay);
    playback::HlsPlaylistRewriter::LooksLikePlaylist(playlist.data(), playlist.size());
    std::string first;
    if (!rewriter.Rewrite(playlist, base, &first))
        return 0;
    Check(rewriter, first);
    std::string again;
    if (!rewriter.Rewrite(playlist, base, &again) || again != first)
        std::abort();
    return 0;
}
