#pragma once

#include <httplib.h>
#include <openssl/ssl.h>

#include <atomic>
#include <string>

namespace school {

// The byte stream of one accepted connection, handed to the HTTP library's request
// parser. Internal to the server. Its socket never blocks: the server's event loop
// runs the TLS handshake and reads each request's head without waiting
// (HandshakeStep, ReadAvailable), and a worker then parses and answers it through
// read and write, which wait for the socket with their own time-outs. Besides that
// it keeps a copy of the first kCapturedBytes of the request being parsed, so the
// request line and headers can be recorded exactly as sent, and it can be dropped:
// the socket is shut down and nothing more is written, so a held request ends
// without any response. Over TLS it reads and writes the decrypted stream.
class ConnectionStream final : public httplib::Stream {
public:
    // What a step that does not wait made of the connection.
    enum class Step {
        Done,     // the handshake is complete / bytes were read
        Waiting,  // nothing more can be done until the socket is ready (WantsWrite says for what)
        Ended,    // the peer closed the stream or it failed
    };

    // The socket must be non-blocking.
    ConnectionStream(int fd, int readTimeoutMs, int writeTimeoutMs);
    ~ConnectionStream() override;
    ConnectionStream(const ConnectionStream&) = delete;
    ConnectionStream& operator=(const ConnectionStream&) = delete;

    // TLS writes to the socket with plain write(): every thread that runs a TLS
    // stream blocks SIGPIPE with this, so that a client that went away does not end
    // the process that hosts the server.
    static void BlockPipeSignal();

    // Takes the server side of TLS with the given context: every later read and
    // write goes through it, once HandshakeStep reports it Done. False when TLS
    // cannot be set up for the socket. Call once, before anything is read.
    bool BeginTls(SSL_CTX* context);
    // Advances the TLS handshake as far as it goes without waiting.
    Step HandshakeStep();
    // Reads what has arrived, without waiting, behind the bytes not yet parsed, until
    // nothing more has arrived or a whole request head is buffered. Done when it read
    // something; Ended when the peer closed (bytes read before stay buffered).
    Step ReadAvailable();
    // After a step that is Waiting: whether it waits to write (a TLS step can) rather
    // than to read.
    bool WantsWrite() const { return wantsWrite_; }
    // Bytes read and not yet parsed.
    size_t Buffered() const { return buffer_.size() - bufferPos_; }
    // The buffered bytes hold a request line and headers up to their blank line.
    bool HasWholeHead() const;

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return fd_; }

    static constexpr size_t kCapturedBytes = 64 * 1024;
    // ReadAvailable stops reading a head that grows past this without its end.
    static constexpr size_t kMaxHeadBytes = 64 * 1024;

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
    // Waits up to timeoutMs for the socket to be ready; false when the time ran out.
    bool PollFor(short events, int timeoutMs) const;
    // Decrypted bytes that TLS holds already, which poll cannot see.
    bool TlsPending() const;
    // One read of at most size bytes, waiting up to the read time-out.
    ssize_t ReadWaiting(char* ptr, size_t size);

    int fd_;
    SSL* ssl_ = nullptr;
    int readTimeoutMs_;
    int writeTimeoutMs_;
    bool wantsWrite_ = false;
    std::string buffer_;
    size_t bufferPos_ = 0;
    std::string captured_;
    size_t consumed_ = 0;
    std::atomic<bool> dropped_{false};
};

}  // namespace school
