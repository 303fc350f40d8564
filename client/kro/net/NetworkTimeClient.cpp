/*
 * Asks an NTP server for the network time over UDP, with each query on its own thread.
 * QueryNtpTime opens an IPv4 socket and resolves the server, and reports any set-up failure to the
 * completion at once on the caller's thread. On success it hands the socket to Queries::Start,
 * whose thread sends up to the given number of requests, waits on the socket and the query's
 * cancel eventfd, and calls the completion itself. CancelAll signals every cancel event and joins
 * the threads; a finished query is joined by the next Start.
 */
#include "NetworkTimeClient.h"

#include "NtpReply.h"
#include "Setting.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <list>
#include <mutex>
#include <thread>

namespace {

constexpr char kDefaultPort[] = "123";
constexpr int32_t kTimedOutCode = 10060;  // the system's receive time-out code

const char kCreateSocketFailed[] = "Create socket failed.";
const char kResolveFailed[] = "Get NTP server ip info failed.";
const char kSendFailed[] = "Send data to NTP server failed.";
const char kReceiveTimedOut[] = "Receive data from NTP server time out.";
const char kReceiveFailed[] = "Receive data from NTP server failed.";

int64_t LocalClockMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// "host" or "host:port" (1 to 65535); false for a port that is no port, which the
// resolver would otherwise read modulo 65536.
bool SplitServer(const std::string& server, std::string& host, std::string& port)
{
    // A string with more than one colon, such as an IPv6 literal, is taken whole as the host with
    // port 123. Example: "host:8123" splits into "host" and "8123", while "host:" and "host:70000"
    // return false.
    const size_t colon = server.rfind(':');
    if (colon == std::string::npos || server.find(':') != colon) {
        host = server;
        port = kDefaultPort;
        return true;
    }
    host = server.substr(0, colon);
    port = server.substr(colon + 1);
    // The five-digit limit keeps std::stol within range before the number is checked.
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const long number = std::stol(port);
    return number >= 1 && number <= 65535;
}

bool SameAddress(const sockaddr_in& a, const sockaddr_in& b)
{
    // A reply counts only when it comes from the very address and port the request went to.
    return a.sin_family == b.sin_family && a.sin_port == b.sin_port && a.sin_addr.s_addr == b.sin_addr.s_addr;
}

}  // namespace

class NetworkTimeClient::Queries {
public:
    // One query's thread and the event that cancels it.
    struct Query {
        std::thread thread;
        int cancel = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        // The thread sets this as its last step, so Start can join it without waiting.
        std::atomic<bool> finished{false};

        ~Query()
        {
            if (cancel >= 0) {
                ::close(cancel);
            }
        }
    };

    ~Queries() { CancelAll(); }

    void Start(int socket, sockaddr_in server, int32_t attempts, int receiveTimeoutMs, NtpCompletion completion);
    void CancelAll();

private:
    // One query on its own thread; returns without the completion when cancelled.
    static void Run(int socket, int cancel, sockaddr_in server, int32_t attempts, int receiveTimeoutMs,
                    const NtpCompletion& completion);

    std::mutex mutex_;
    std::list<Query> running_;
};

namespace {

bool Cancelled(int cancel)
{
    pollfd p{cancel, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

}  // namespace

void NetworkTimeClient::Queries::Start(int socket, sockaddr_in server, int32_t attempts, int receiveTimeoutMs,
                                       NtpCompletion completion)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = running_.begin(); it != running_.end();) {
        if (it->finished) {
            // Finished threads are joined and dropped here, so the list does not grow with every
            // query.
            it->thread.join();
            it = running_.erase(it);
        } else {
            ++it;
        }
    }
    // std::list keeps this element in place while others are added or erased, so the thread may
    // hold a reference to it.
    Query& query = running_.emplace_back();
    query.thread =
        std::thread([&query, socket, server, attempts, receiveTimeoutMs, completion = std::move(completion)] {
            // The thread owns the socket and closes it once Run returns, whether or not the query
            // was cancelled.
            Run(socket, query.cancel, server, attempts, receiveTimeoutMs, completion);
            ::close(socket);
            query.finished = true;
        });
}

void NetworkTimeClient::Queries::CancelAll()
{
    std::list<Query> ending;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The list is swapped out under the lock so the joins below run without it, and a Start
        // that comes meanwhile fills a fresh list.
        ending.swap(running_);
    }
    const uint64_t one = 1;
    for (Query& query : ending) {
        // Every thread is signalled before any is joined, so the queries end together rather than
        // one after another.
        [[maybe_unused]] const auto written = ::write(query.cancel, &one, sizeof one);
    }
    for (Query& query : ending) {
        query.thread.join();
    }
}

void NetworkTimeClient::Queries::Run(int socket, int cancel, sockaddr_in server, int32_t attempts, int receiveTimeoutMs,
                                     const NtpCompletion& completion)
{
    int32_t code = 0;
    std::string text;
    int64_t time = 0;
    // Send failures, time-outs and unusable replies move on to the next attempt; a receive error
    // or a valid reply ends the loop. The last attempt's error is the one reported.
    for (int32_t attempt = 0; attempt < attempts; ++attempt) {
        unsigned char request[kNtpPacketSize];
        FillNtpRequest(request);
        // t1 is read before the send and t4 after the reply; NtpNetworkTime combines both with the
        // server's times.
        const int64_t t1 = LocalClockMs();
        if (::sendto(socket, request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&server), sizeof server) !=
            static_cast<ssize_t>(sizeof request)) {
            code = -1;
            text = kSendFailed;
            continue;
        }

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(receiveTimeoutMs);
        bool retry = true;
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd fds[2] = {{socket, POLLIN, 0}, {cancel, POLLIN, 0}};
            // The deadline is fixed per attempt, so a poll resumed after EINTR or EAGAIN waits
            // only for the time left. A deadline already passed gives 0, so the poll returns at
            // once.
            const int ready = ::poll(fds, 2, static_cast<int>(std::max<int64_t>(left.count(), 0)));
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            if (fds[1].revents != 0) {
                return;
            }
            if (ready == 0) {
                code = kTimedOutCode;
                text = kReceiveTimedOut;
                break;
            }
            unsigned char reply[kNtpPacketSize] = {};
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            // A failed poll other than EINTR falls through to the error branch with poll's errno.
            const ssize_t n = ready < 0 ? -1
                                        : ::recvfrom(socket, reply, sizeof reply, MSG_DONTWAIT,
                                                     reinterpret_cast<sockaddr*>(&from), &fromLength);
            // Because of MSG_DONTWAIT, a datagram that has gone since the poll yields EAGAIN,
            // which returns to poll rather than blocking past the deadline.
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                continue;
            }
            if (n < 0) {
                code = errno;
                text = kReceiveFailed;
                retry = false;
                break;
            }
            const std::optional<NtpReplyTimes> times =
                SameAddress(from, server) ? ReadNtpReply(reply, static_cast<size_t>(n)) : std::nullopt;
            if (!times) {
                code = -1;
                text = kReceiveFailed;
                break;
            }
            const int64_t t4 = LocalClockMs();
            code = 0;
            text.clear();
            time = NtpNetworkTime(t1, *times, t4);
            retry = false;
            break;
        }
        if (!retry) {
            break;
        }
    }
    if (code != 0) {
        // Any failure reports time 0.
        time = 0;
    }
    // A cancel that arrives after the answer still suppresses the completion.
    if (!Cancelled(cancel) && completion) {
        completion(code, text, time);
    }
}

NetworkTimeClient::NetworkTimeClient(int receiveTimeoutMs)
    : queries_(std::make_unique<Queries>()),
      receiveTimeoutMs_(receiveTimeoutMs)
{
}

NetworkTimeClient::~NetworkTimeClient() = default;

void NetworkTimeClient::QueryNtpTime(const std::string& server, int32_t attempts, NtpCompletion completion)
{
    const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (socket < 0) {
        if (completion) {
            completion(-1, kCreateSocketFailed, 0);
        }
        return;
    }
    std::string host;
    std::string port;
    // An empty server name falls back to the configured NTP server.
    const bool split = SplitServer(server.empty() ? platform::NetworkTimeServer().toStdString() : server, host, port);
    addrinfo hints{};
    // AF_INET limits the lookup to IPv4, matching the socket; only the first address found is
    // used.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_protocol = IPPROTO_UDP;
    addrinfo* found = nullptr;
    if (!split || host.empty() || ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0 || !found) {
        if (found) {
            ::freeaddrinfo(found);
        }
        ::close(socket);
        if (completion) {
            completion(-1, kResolveFailed, 0);
        }
        return;
    }
    sockaddr_in address{};
    std::memcpy(&address, found->ai_addr, std::min<size_t>(sizeof address, found->ai_addrlen));
    ::freeaddrinfo(found);
    // Start takes over the socket, and QueryNtpTime returns without waiting for the answer.
    queries_->Start(socket, address, attempts, receiveTimeoutMs_, std::move(completion));
}

void NetworkTimeClient::CancelAll()
{
    queries_->CancelAll();
}
