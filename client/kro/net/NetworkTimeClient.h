#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The outcome of a network-time query: code 0 with an empty text and the time in
// milliseconds since 1970-01-01 UTC, or a failure code with its text and time 0.
using NtpCompletion = std::function<void(int32_t code, const std::string& text, int64_t timeMs)>;

// How long one try waits for the server's reply.
constexpr int kNtpReceiveTimeoutMs = 4000;

// A minimal SNTP client (client mode over UDP, IPv4) that asks one server for the
// current time. Each query runs on a thread of its own that this client owns: the
// destructor (or CancelAll) ends the queries still running and joins them.
class NetworkTimeClient {
public:
    // The per-try receive time-out is a parameter so tests can shorten it.
    explicit NetworkTimeClient(int receiveTimeoutMs = kNtpReceiveTimeoutMs);
    // CancelAll().
    ~NetworkTimeClient();
    NetworkTimeClient(const NetworkTimeClient&) = delete;
    NetworkTimeClient& operator=(const NetworkTimeClient&) = delete;

    // Asks the server ("host" or "host:port", port 123 by default; empty: the
    // CLASSVUE_NTP_SERVER setting) for the time, with up to `attempts` tries, and
    // returns at once. The completion is called exactly once (unless cancelled): on
    // the calling thread for a set-up failure (-1 "Create socket failed.", -1 "Get
    // NTP server ip info failed."), else on the query thread. A try fails with -1
    // "Send data to NTP server failed.", 10060 "Receive data from NTP server time
    // out." or -1 "Receive data from NTP server failed." (a reply that is short,
    // from another address, not in server mode or without a transmit time) and is
    // followed by the next; another receive error (its errno, the same text) ends
    // the query. The last try's code and text are reported. With attempts 0 or less
    // nothing is sent and the completion receives (0, "", 0).
    void QueryNtpTime(const std::string& server, int32_t attempts, NtpCompletion completion);

    // Ends the queries still running without their completions (one that is
    // already running is waited for) and joins their threads; the client takes
    // new queries afterwards. Must not be called from a completion.
    void CancelAll();

private:
    class Queries;
    std::unique_ptr<Queries> queries_;
    int receiveTimeoutMs_;
};
