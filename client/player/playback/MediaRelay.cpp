#include "MediaRelay.h"

#include "HttpMediaReader.h"

#include <glog/logging.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace playback {

namespace {

// How long libvlc may take to send a request's head, and how large it may be.
constexpr int kHeadLimitMs = 10000;
constexpr std::size_t kHeadBytes = 16 * 1024;
// What one read of the reader may bring for the socket.
constexpr std::size_t kChunkBytes = 256 * 1024;

std::string RandomName()
{
    std::random_device device;
    static const char kHex[] = "0123456789abcdef";
    std::string name;
    for (int i = 0; i < 8; ++i) {
        const unsigned word = device();
        for (int shift = 0; shift < 32; shift += 4)
            name.push_back(kHex[(word >> shift) & 0xf]);
    }
    return name;
}

// The value of the head's field (case-insensitive name), or empty.
std::string Field(const std::string& head, const char* name)
{
    const std::size_t length = std::strlen(name);
    std::size_t line = head.find("\r\n");
    while (line != std::string::npos && line + 2 < head.size()) {
        const std::size_t start = line + 2;
        const std::size_t end = head.find("\r\n", start);
        const std::string text = head.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (text.size() > length && text[length] == ':' &&
            std::equal(name, name + length, text.begin(),
                       [](char a, char b) { return std::tolower(uint8_t(a)) == std::tolower(uint8_t(b)); })) {
            std::size_t from = length + 1;
            while (from < text.size() && (text[from] == ' ' || text[from] == '\t'))
                ++from;
            return text.substr(from);
        }
        line = end;
    }
    return {};
}

// "bytes=<first>-[<last>]": the first byte asked for, and the last (UINT64_MAX: to
// the end). False for anything else.
bool ParseRange(const std::string& value, std::uint64_t* first, std::uint64_t* last)
{
    if (value.compare(0, 6, "bytes=") != 0)
        return false;
    const char* text = value.c_str() + 6;
    if (!std::isdigit(uint8_t(*text)))
        return false;
    char* end = nullptr;
    errno = 0;
    *first = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '-')
        return false;
    ++end;
    *last = UINT64_MAX;
    if (*end == '\0')
        return true;
    if (!std::isdigit(uint8_t(*end)))
        return false;
    char* stop = nullptr;
    *last = std::strtoull(end, &stop, 10);
    return errno == 0 && *stop == '\0' && *last >= *first;
}

void Reset(int connection)
{
    const linger now{1, 0};
    setsockopt(connection, SOL_SOCKET, SO_LINGER, &now, sizeof now);
}

}  // namespace

MediaRelay::MediaRelay(HttpMediaReader& reader) : reader_(reader), name_(RandomName())
{
}

MediaRelay::~MediaRelay()
{
    ending_ = true;
    reader_.Interrupt();
    if (wake_[1] >= 0) {
        const char byte = 1;
        while (write(wake_[1], &byte, 1) < 0 && errno == EINTR) {
        }
    }
    if (thread_.joinable())
        thread_.join();
    for (const int fd : {listener_, wake_[0], wake_[1]})
        if (fd >= 0)
            close(fd);
}

bool MediaRelay::Start()
{
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener_ < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 4) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        LOG(WARNING) << "Stream player: no loopback socket for the media (" << std::strerror(errno) << ")";
        return false;
    }
    location_ = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/" + name_;
    // A read that waits for the server returns when libvlc connects again.
    reader_.WatchDuringReads(listener_);
    thread_ = std::thread(&MediaRelay::Run, this);
    return true;
}

void MediaRelay::Run()
{
    while (!ending_) {
        pollfd waits[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (poll(waits, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (ending_ || (waits[1].revents & POLLIN))
            break;
        const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (connection < 0)
            continue;
        const int one = 1;
        setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        Serve(connection);
        close(connection);
        // A stopped play lets go of its transfer, as libvlc's close did.
        if (reader_.Interrupted())
            reader_.Close();
    }
}

bool MediaRelay::Await(int connection, short events, int limitMs)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
        pollfd waits[3] = {{connection, events, 0}, {wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        int wait = -1;
        if (limitMs >= 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
            if (left <= 0)
                return false;
            wait = int(left);
        }
        const int ready = poll(waits, 3, wait);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || ending_ || waits[1].revents || waits[2].revents)
            return false;  // a newer connection: libvlc has moved on
        if (waits[0].revents & (POLLERR | POLLNVAL))
            return false;
        return true;
    }
}

bool MediaRelay::SendAll(int connection, const char* data, std::size_t length)
{
    while (length > 0) {
        const ssize_t sent = send(connection, data, length, MSG_NOSIGNAL);
        if (sent > 0) {
            data += sent;
            length -= std::size_t(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        // A paused player reads nothing for as long as it is paused.
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && Await(connection, POLLOUT, -1))
            continue;
        return false;
    }
    return true;
}

void MediaRelay::Serve(int connection)
{
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
        if (head.size() > kHeadBytes || !Await(connection, POLLIN, kHeadLimitMs))
            return;
        const ssize_t got = recv(connection, buffer, sizeof buffer, 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (got <= 0)
            return;
        head.append(buffer, std::size_t(got));
    }
    const auto answer = [this, connection](const std::string& status, const std::string& fields = {}) {
        const std::string text = "HTTP/1.1 " + status + "\r\n" + fields + "Connection: close\r\n\r\n";
        return SendAll(connection, text.data(), text.size());
    };
    const bool get = head.compare(0, 4, "GET ") == 0;
    const bool onlyHead = head.compare(0, 5, "HEAD ") == 0;
    const std::size_t target = head.find(' ') + 1;
    if ((!get && !onlyHead) || head.compare(target, name_.size() + 2, "/" + name_ + " ") != 0) {
        answer("404 Not Found", "Content-Length: 0\r\n");
        return;
    }
    std::uint64_t first = 0;
    std::uint64_t last = UINT64_MAX;
    const std::string range = Field(head, "Range");
    const bool ranged = !range.empty() && ParseRange(range, &first, &last);

    if (reader_.TakeFreshPlay()) {
        opened_ = reader_.Open(&size_);
        if (!opened_)
            reader_.Close();
    }
    if (!opened_) {
        answer("502 Bad Gateway", "Content-Length: 0\r\n");
        return;
    }
    if (size_ != UINT64_MAX && first >= size_ && (ranged || size_ > 0)) {
        answer("416 Range Not Satisfiable", "Content-Range: bytes */" + std::to_string(size_) + "\r\n");
        return;
    }
    if (!reader_.Seek(first)) {
        Reset(connection);
        return;
    }
    std::uint64_t end = UINT64_MAX;  // one past the last byte answered
    std::string fields = "Accept-Ranges: bytes\r\nContent-Type: application/octet-stream\r\n";
    if (size_ != UINT64_MAX) {
        end = last == UINT64_MAX ? size_ : std::min(last + 1, size_);
        fields += "Content-Length: " + std::to_string(end - first) + "\r\n";
        if (ranged)
            fields += "Content-Range: bytes " + std::to_string(first) + "-" + std::to_string(end - 1) + "/" +
                      std::to_string(size_) + "\r\n";
    } else if (last != UINT64_MAX) {
        end = last + 1;
        fields += "Content-Length: " + std::to_string(end - first) + "\r\n";
    }
    if (!answer(ranged ? "206 Partial Content" : "200 OK", fields) || onlyHead)
        return;

    std::vector<unsigned char> chunk(kChunkBytes);
    std::uint64_t at = first;
    while (at < end && !ending_) {
        pollfd newer{listener_, POLLIN, 0};
        if (poll(&newer, 1, 0) > 0)
            return;  // libvlc asks again (a seek): what it asks now is served next
        const std::size_t want = std::size_t(std::min<std::uint64_t>(chunk.size(), end - at));
        const ssize_t got = reader_.Read(chunk.data(), want);
        if (got == HttpMediaReader::kReadYielded)
            continue;  // a connection waits: seen to at the top
        if (got == 0 && end == UINT64_MAX)
            return;  // the end of a media of unknown length
        if (got <= 0) {
            // Cut short: libvlc sees a broken answer, never a complete one.
            Reset(connection);
            return;
        }
        if (!SendAll(connection, reinterpret_cast<const char*>(chunk.data()), std::size_t(got)))
            return;
        at += std::uint64_t(got);
    }
}

}  // namespace playback
