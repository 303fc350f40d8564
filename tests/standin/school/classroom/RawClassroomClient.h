#pragma once

// A bare client of the classroom service's framed protocol for the service's tests:
// it sends exactly what a test gives it and never hangs (every read has a time-out).

#include "JsonMembers.h"
#include "wire/Wire.h"

#include <QDeadlineTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>

namespace classroomtest {

namespace wire = classroom::wire;

// A bare protocol client with a receive time-out, so a test never hangs.
class RawClient {
public:
    explicit RawClient(const std::string& address) : fd_(wire::ConnectTo(address))
    {
        timeval timeout{0, 500000};
        if (fd_ >= 0)
            ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    }
    // A client whose receive buffer is a few KB: a peer that stops reading fills it at once.
    static std::unique_ptr<RawClient> WithTinyReceiveBuffer(std::uint16_t port)
    {
        auto client = std::unique_ptr<RawClient>(new RawClient());
        client->fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int size = 4096;
        ::setsockopt(client->fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        sockaddr_in peer{};
        peer.sin_family = AF_INET;
        peer.sin_port = htons(port);
        peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(client->fd_, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
            ::close(client->fd_);
            client->fd_ = -1;
        }
        return client;
    }
    ~RawClient()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool Connected() const { return fd_ >= 0; }
    // How long one read may wait (500 ms unless set): an answer of many megabytes
    // takes longer to build and send on a busy machine.
    void SetReceiveTimeout(int ms)
    {
        timeval timeout{ms / 1000, (ms % 1000) * 1000};
        if (fd_ >= 0)
            ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    }
    // Whether the service ends the stream within ms, reading (and dropping) what
    // comes before the end.
    bool EndedWithin(int ms)
    {
        QDeadlineTimer deadline(ms);
        char buffer[4096];
        while (!deadline.hasExpired()) {
            pollfd waiting{fd_, POLLIN, 0};
            if (::poll(&waiting, 1, static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1))) != 1)
                continue;
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
                return true;
        }
        return false;
    }
    bool Send(const std::string& payload) { return wire::WriteFrame(fd_, payload); }
    bool SendBytes(const std::string& bytes) { return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) > 0; }
    // Sends what the socket takes now, never waiting for the peer to read; the bytes sent.
    std::size_t SendWithoutWaiting(const std::string& bytes)
    {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n <= 0)
                break;
            sent += std::size_t(n);
        }
        return sent;
    }
    // The next frame as a JSON object; null when the stream ended or timed out.
    Json::Value Next()
    {
        std::string payload;
        Json::Value value;
        if (!wire::ReadFrame(fd_, payload) || !wire::ParseObject(payload, value))
            return Json::Value();
        return value;
    }
    // The reply with this seq, skipping the events that come before it; null when
    // the stream ended or timed out first.
    Json::Value Reply(std::int64_t seq)
    {
        for (;;) {
            const Json::Value frame = Next();
            if (frame.isNull() ||
                (common::StringMember(frame, "op") == "reply" && common::Int64Member(frame, "seq") == seq))
                return frame;
        }
    }
    // As Reply, waiting up to ms for it.
    Json::Value ReplyWithin(std::int64_t seq, int ms)
    {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            pollfd waiting{fd_, POLLIN, 0};
            if (::poll(&waiting, 1, static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1))) != 1)
                continue;
            const Json::Value frame = Next();
            if (frame.isNull() ||
                (common::StringMember(frame, "op") == "reply" && common::Int64Member(frame, "seq") == seq))
                return frame;
        }
        return Json::Value();
    }
    Json::Value Login(const std::string& user, const std::string& sig, std::int64_t appId)
    {
        Json::Value request(Json::objectValue);
        request["op"] = "im_login";
        request["seq"] = 1;
        request["user_id"] = user;
        request["user_sig"] = sig;
        request["sdk_app_id"] = Json::Int64(appId);
        Send(wire::WriteCompact(request));
        return Next();
    }

private:
    RawClient() = default;

    int fd_ = -1;
};

inline std::string LengthPrefix(std::uint32_t length)
{
    const std::uint32_t big = htonl(length);
    return std::string(reinterpret_cast<const char*>(&big), sizeof big);
}

inline Json::Value Request(const char* op, int seq)
{
    Json::Value request(Json::objectValue);
    request["op"] = op;
    request["seq"] = seq;
    return request;
}

// A "msg_send" to group groupId carrying one custom element of customBytes bytes.
inline Json::Value GroupCustomMessage(const char* groupId, std::size_t customBytes)
{
    Json::Value request = Request("msg_send", 0);
    request["conv_id"] = groupId;
    request["conv_type"] = 2;
    Json::Value element(Json::objectValue);
    element["elem_type"] = 3;
    element["custom_elem_data"] = std::string(customBytes, 'x');
    request["message"]["message_elem_array"].append(element);
    return request;
}

}  // namespace classroomtest
