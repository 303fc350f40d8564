#pragma once

#include <httplib.h>
#include <openssl/ssl.h>

#include <atomic>
#include <string>

namespace school {

// The byte stream of one accepted connection, handed to the HTTP library's request
// parser. Internal to the server. Besides reading and writing it keeps a copy of
// the first kCapturedBytes of the request being parsed, so the request line and
// headers can be recorded exactly as sent, and it can be dropped: the socket is
// shut down and nothing more is written, so a held request ends without any
// response. Over TLS (StartTls) it reads and writes the decrypted stream.
class ConnectionStream final : public httplib::Stream {
public:
    ConnectionStream(int fd, int readTimeoutMs, int writeTimeoutMs);
    ~ConnectionStream() override;
    ConnectionStream(const ConnectionStream&) = delete;
    ConnectionStream& operator=(const ConnectionStream&) = delete;

    // Runs the server side of the TLS handshake with the given context; every
    // later read and write goes through TLS. False when the handshake fails (the
    // caller closes the connection). Call once, before the first read.
    bool StartTls(SSL_CTX* context);

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return fd_; }

    // Waits until the next request's first bytes (or the peer's close) can be read.
    bool WaitForRequest(int timeoutMs) const;
    static constexpr size_t kCapturedBytes = 64 * 1024;

    // Starts a new copy of the request bytes.
    void BeginRequest()
    {
        captured_.clear();
        consumed_ = 0;
    }
    // The first kCapturedBytes of what the parser has consumed since BeginRequest.
    const std::string& Captured() const { return captured_; }
    // How many bytes the parser has consumed since BeginRequest.
    size_t Consumed() const { return consumed_; }
    // True when the peer has closed or reset the connection (checked without waiting).
    bool PeerClosed() const;
    // Shuts the socket down; later writes fail. Safe from the connection's own thread.
    void Drop();
    // Writes this whole answer, ends the stream towards the client and reads and
    // discards what it still sends for a short while (so that closing does not
    // reset the connection before the client read the answer); then as Drop().
    // From the connection's own thread.
    void Refuse(const char* answer, size_t size);
    bool Dropped() const { return dropped_; }

private:
    bool PollFor(short events, int timeoutMs) const;
    // Decrypted bytes that TLS holds already, which poll cannot see.
    bool TlsPending() const;

    int fd_;
    SSL* ssl_ = nullptr;
    int readTimeoutMs_;
    int writeTimeoutMs_;
    std::string buffer_;
    size_t bufferPos_ = 0;
    std::string captured_;
    size_t consumed_ = 0;
    std::atomic<bool> dropped_{false};
};

}  // namespace school
