#pragma once

#include <httplib.h>
#include <openssl/ssl.h>

#include <atomic>
#include <string>

namespace school {

// The byte stream of one accepted connection, handed to the HTTP library's request
// parser. Internal to the server. Its socket never blocks: the server's event loop
// runs the TLS handshake and reads each whole request, head and body, without
// waiting (HandshakeStep, ReadAvailable, ReadMore), and a worker then parses it from
// the buffer (read never waits for the socket: the request handed over ends where
// SetRequest says) and writes the answer, which waits for the socket with its own
// time-out. Besides that it keeps a copy of the first kCapturedBytes of the request
// being parsed, so the request line and headers can be recorded exactly as sent,
// and it can be dropped: the socket is shut down and nothing more is written, so a
// held request ends without any response. Over TLS it reads and writes the
// decrypted stream.
class ConnectionStream final : public httplib::Stream {
public:
    // What a step that does not wait made of the connection.
    enum class Step {
        Done,     // the handshake is complete / bytes were read
        Waiting,  // nothing more can be done until the socket is ready (WantsWrite says for what)
        Ended,    // the peer closed the stream or it failed
    };

    // The socket must be non-blocking.
    ConnectionStream(int fd, int writeTimeoutMs);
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
    // Reads what has arrived, without waiting, until upTo bytes are buffered or
    // nothing more has arrived. Done when it read something; Ended when the peer
    // closed (bytes read before stay buffered).
    Step ReadMore(size_t upTo);
    // Hands the first `bytes` of the buffered bytes to the parser as the whole
    // request: its reads end there as at the stream's end, and the next
    // ReadAvailable starts behind them. bodyTooLarge: the request's body is over
    // its path's limit and was not read.
    void SetRequest(size_t bytes, bool bodyTooLarge);
    bool BodyTooLarge() const { return bodyTooLarge_; }
    // Writes the whole of a short answer without waiting (from the event loop);
    // false when it could not. After a "100 Continue" written this way, the
    // parser's own is not written again.
    bool WriteNow(const char* data, size_t size);
    // Ends the stream towards the client (after an answer written with WriteNow).
    void EndWriting();
    // Lets go of every byte read (a request answered without being parsed).
    void ForgetBytes();
    // After a step that is Waiting: whether it waits to write (a TLS step can) rather
    // than to read.
    bool WantsWrite() const { return wantsWrite_; }
    // Bytes read and not yet parsed.
    size_t Buffered() const { return buffer_.size() - bufferPos_; }
    // The bytes read; while the event loop reads a request, it starts at the first.
    const std::string& Bytes() const { return buffer_; }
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
    // Consumes what the parser left unread of the request handed over (the body of a
    // method it reads none for), so that it is captured with the request.
    void ConsumeRest();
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
    // Reads without waiting until upTo bytes are buffered (or a whole head, with
    // toHeadEnd), or nothing more has arrived.
    Step Fill(size_t upTo, bool toHeadEnd);

    int fd_;
    SSL* ssl_ = nullptr;
    int writeTimeoutMs_;
    bool wantsWrite_ = false;
    std::string buffer_;
    size_t bufferPos_ = 0;
    size_t requestEnd_ = 0;  // where the request handed to the parser ends in buffer_
    bool bodyTooLarge_ = false;
    bool continueSent_ = false;
    std::string captured_;
    size_t consumed_ = 0;
    std::atomic<bool> dropped_{false};
};

}  // namespace school
