/*
 * Low-level pieces of the classroom link: length-prefixed framing over blocking TCP sockets,
 * address parsing, a connect with a time limit, and JSON reading and writing. A frame is a 4-byte
 * length in network order followed by at most kMaxFrameBytes payload bytes; EncodeFrame and
 * ReadFrame both refuse anything larger. Reads and writes loop until every byte is moved, retrying
 * on EINTR and failing on any other error or on a closed peer.
 */
#include "wire/Wire.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>

#include <json/reader.h>
#include <json/writer.h>

#include "JsonNesting.h"

namespace classroom::wire {

namespace {

constexpr int kConnectTimeoutMs = 3000;
constexpr std::size_t kReadChunkBytes = 64 * 1024;
// Deepest nesting of arrays and objects a frame may have (the parser's own default).
constexpr int kMaxNesting = 1000;

bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        // With MSG_NOSIGNAL, a closed peer gives an error here instead of raising SIGPIPE.
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool ReadAll(int fd, char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::recv(fd, data, size, 0);
        // A return of 0 means the peer closed before all the bytes arrived.
        if (n == 0)
            return false;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::string EncodeFrame(const std::string& payload)
{
    // An empty result marks a payload that is too large, and WriteFrame treats it as failure.
    if (payload.size() > kMaxFrameBytes)
        return std::string();
    const std::uint32_t length = htonl(static_cast<std::uint32_t>(payload.size()));
    std::string frame(reinterpret_cast<const char*>(&length), sizeof length);
    frame += payload;
    return frame;
}

bool WriteBytes(int fd, const std::string& bytes)
{
    return WriteAll(fd, bytes.data(), bytes.size());
}

bool WriteFrame(int fd, const std::string& payload)
{
    const std::string frame = EncodeFrame(payload);
    return !frame.empty() && WriteAll(fd, frame.data(), frame.size());
}

bool ReadFrame(int fd, std::string& payload)
{
    std::uint32_t length = 0;
    if (!ReadAll(fd, reinterpret_cast<char*>(&length), sizeof length))
        return false;
    length = ntohl(length);
    if (length > kMaxFrameBytes)
        return false;
    // A peer that announces 16 MB and sends nothing must not cost 16 MB.
    payload.clear();
    // For example, a 200000-byte frame is read as three 65536-byte chunks and then one of 3392
    // bytes.
    while (payload.size() < length) {
        const std::size_t have = payload.size();
        const std::size_t chunk = std::min<std::size_t>(length - have, kReadChunkBytes);
        payload.resize(have + chunk);
        if (!ReadAll(fd, payload.data() + have, chunk))
            return false;
    }
    return true;
}

bool SplitAddress(const std::string& address, std::string& host, std::uint16_t& port)
{
    const std::size_t colon = address.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= address.size())
        return false;
    const std::string portText = address.substr(colon + 1);
    char* end = nullptr;
    const long value = std::strtol(portText.c_str(), &end, 10);
    if (end == nullptr || *end != '\0' || value < 1 || value > 65535)
        return false;
    host = address.substr(0, colon);
    port = static_cast<std::uint16_t>(value);
    return true;
}

int ConnectTo(const std::string& address)
{
    std::string host;
    std::uint16_t port = 0;
    if (!SplitAddress(address, host, port))
        return -1;
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    // Only an IPv4 literal is accepted; host names fail here.
    if (::inet_pton(AF_INET, host.c_str(), &peer.sin_addr) != 1)
        return -1;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    // A bounded connect: an address that swallows packets must not hold up the
    // owner's shutdown for the system's connect time-out.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
        // Waits until the socket is writable or the time runs out; SO_ERROR then tells whether the
        // connect actually succeeded.
        pollfd waiting{fd, POLLOUT, 0};
        int error = 0;
        socklen_t length = sizeof error;
        if (errno != EINPROGRESS || ::poll(&waiting, 1, kConnectTimeoutMs) != 1 ||
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
            ::close(fd);
            return -1;
        }
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // The socket is back in blocking mode for ReadAll and WriteAll; TCP_NODELAY sends small frames
    // at once instead of holding them back to coalesce.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

bool ParseObject(const std::string& text, Json::Value& value)
{
    // The depth check runs on the raw text before any parsing.
    if (!common::NestingWithin(text, kMaxNesting))
        return false;
    // Built once: its settings are a JSON object of their own, and reading them is
    // safe from any thread.
    static const Json::CharReaderBuilder* const builder = [] {
        auto* made = new Json::CharReaderBuilder;
        (*made)["collectComments"] = false;
        return made;
    }();
    // A new reader is made for each call, while the builder is shared.
    std::unique_ptr<Json::CharReader> reader(builder->newCharReader());
    Json::Value parsed;
    std::string errors;
    try {
        // The parser throws instead of failing for a text nested past its limit.
        if (!reader->parse(text.data(), text.data() + text.size(), &parsed, &errors) || !parsed.isObject())
            return false;
    } catch (const std::exception&) {
        return false;
    }
    // On any failure, value is left as it was.
    value = std::move(parsed);
    return true;
}

std::string WriteCompact(const Json::Value& value)
{
    static const Json::StreamWriterBuilder* const builder = [] {
        auto* made = new Json::StreamWriterBuilder;
        (*made)["indentation"] = "";
        (*made)["emitUTF8"] = true;
        return made;
    }();
    return Json::writeString(*builder, value);
}

}  // namespace classroom::wire
