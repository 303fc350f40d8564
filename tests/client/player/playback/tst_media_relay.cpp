// The loopback relay between the media reader and libvlc, driven as libvlc and as
// any other local process would drive it, over media served by servers of the
// test's own: one that knows its length and serves ranges, one that answers chunked
// without a length, and servers that hold a transfer at some stage.
#include "HttpMediaReader.h"
#include "LogRecorder.h"
#include "LoopbackHttpServer.h"
#include "MediaRelay.h"

#include <QElapsedTimer>
#include <QtTest>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using playback::HttpMediaReader;
using playback::MediaRelay;

namespace {

constexpr std::size_t kMediaBytes = 600000;
constexpr std::size_t kServerChunkBytes = 16 * 1024;
// The last byte the relay names in a Content-Range for media whose length it does not know. Tests
// compare this text as it stands.
constexpr char kUnknownEnd[] = "18446744073709551614";

// Deterministic bytes from a fixed seed. Each byte is the top 8 bits of a linear-congruential
// state, so every run compares against the same content, and a slice that is misplaced or repeated
// shows up as a mismatch.
std::string makeMedia()
{
    std::string media(kMediaBytes, '\0');
    std::uint32_t state = 12345;
    for (char& c : media) {
        state = state * 1103515245u + 12345u;
        c = char(state >> 24);
    }
    return media;
}

// What a server is told to do with its one answer.
enum class Serving {
    Sized,    // Content-Length, ranges answered 206
    Chunked,  // chunked without a length, ranges ignored
    // chunked without a length; a range is answered 206 with at most 64 KiB of it,
    // "bytes <first>-<last>/*", 416 past the end
    ShortRanges,
    Gated,     // chunked, half the media, then a trickle until the gate opens, then the rest
    Silent,    // the request is read and never answered
    HalfHead,  // part of the status line and fields, then nothing
    Stalled,   // the head and some of the body, then nothing
};

// One loopback server whose handler answers each request in the way serving_ chooses. The test
// thread reads and writes the flags while handlers run on the server's threads.
class MediaServer {
public:
    MediaServer(const std::string& media, Serving serving)
        : media_(media),
          serving_(serving),
          server_([this](const std::string&, const std::string& head, const LoopbackHttpServer::Send& send) {
              Answer(head, send);
          })
    {
    }
    // The destructor body runs before any member is destroyed. It sets release_ so that a handler
    // waiting in Hold returns before server_, the last member and so the first destroyed, is torn
    // down.
    ~MediaServer() { release_ = true; }

    std::string Url() const { return server_.BaseUrl() + "/lesson.mp4"; }
    int Requests() const { return server_.Requests(); }
    void OpenGate() { gate_ = true; }
    bool Held() const { return held_; }

private:
    // Marks the answer as held, then polls every 5 ms. Only release_ ends the wait, or an opened
    // gate when the serving is Gated.
    void Hold()
    {
        held_ = true;
        while (!release_ && !(serving_ == Serving::Gated && gate_))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Chunked framing is the size in hex, CRLF, the bytes, then CRLF; 16384 bytes are framed as
    // "4000\r\n", the bytes and "\r\n". False when the send fails, which callers take as the peer
    // being gone.
    static bool SendChunk(const LoopbackHttpServer::Send& send, const std::string& bytes)
    {
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", bytes.size());
        return send(size + bytes + "\r\n");
    }
    void Answer(const std::string& head, const LoopbackHttpServer::Send& send)
    {
        switch (serving_) {
        case Serving::Sized: {
            std::size_t first = 0;
            // stoul reads only the first number after "bytes=" and stops at the dash. Any last
            // byte is ignored and the answer always runs to the end: "bytes=100-199" gets 599900
            // bytes.
            const std::size_t range = head.find("Range: bytes=");
            if (range != std::string::npos)
                first = std::stoul(head.substr(range + 13));
            // A first byte at or past the end, such as 600000, is answered 416 with an empty body.
            if (first >= media_.size()) {
                send("HTTP/1.1 416 Range Not Satisfiable\r\nContent-Length: 0\r\n\r\n");
                return;
            }
            std::string fields = "Content-Length: " + std::to_string(media_.size() - first) + "\r\n";
            if (range != std::string::npos)
                fields += "Content-Range: bytes " + std::to_string(first) + "-" + std::to_string(media_.size() - 1) +
                          "/" + std::to_string(media_.size()) + "\r\n";
            send(std::string(range != std::string::npos ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n") +
                 "Accept-Ranges: bytes\r\n" + fields + "\r\n" + media_.substr(first));
            return;
        }
        case Serving::ShortRanges: {
            const std::size_t range = head.find("Range: bytes=");
            if (range != std::string::npos) {
                const std::size_t first = std::stoul(head.substr(range + 13));
                if (first >= media_.size()) {
                    send("HTTP/1.1 416 Range Not Satisfiable\r\nContent-Length: 0\r\n\r\n");
                    return;
                }
                // substr clamps at the end: with first at size-10 the part is 10 bytes, and
                // Content-Range ends at size-1.
                const std::string part = media_.substr(first, 64 * 1024);
                send("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + std::to_string(first) + "-" +
                     std::to_string(first + part.size() - 1) + "/*\r\nContent-Length: " + std::to_string(part.size()) +
                     "\r\n\r\n" + part);
                return;
            }
            [[fallthrough]];  // from the start: the whole media, as Chunked
        }
        case Serving::Chunked:
        case Serving::Gated: {
            if (!send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"))
                return;
            for (std::size_t at = 0; at < media_.size();) {
                std::size_t bytes = kServerChunkBytes;
                // Once half the media has gone out with the gate still closed, held_ is set and
                // the server trickles 256-byte chunks, one every 10 ms, until the gate opens or a
                // send fails.
                if (serving_ == Serving::Gated && at >= media_.size() / 2 && !gate_) {
                    held_ = true;
                    bytes = 256;
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                if (!SendChunk(send, media_.substr(at, bytes)))
                    return;
                // On the last chunk, at can pass the size, which ends the loop; substr has already
                // clamped that chunk.
                at += bytes;
            }
            // The zero-size chunk ends the chunked body.
            send("0\r\n\r\n");
            return;
        }
        case Serving::Silent:
            Hold();
            return;
        case Serving::HalfHead:
            // The status line and a field name cut off partway, with no end to the head.
            send("HTTP/1.1 200 OK\r\nContent-Len");
            Hold();
            return;
        case Serving::Stalled:
            // Promises the whole length but sends only 64 KiB of body, then holds.
            send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(media_.size()) + "\r\n\r\n" +
                 media_.substr(0, 64 * 1024));
            Hold();
            return;
        }
    }

    const std::string media_;
    const Serving serving_;
    std::atomic<bool> release_{false};
    std::atomic<bool> gate_{false};
    std::atomic<bool> held_{false};
    // Declared last, so it is constructed after media_ and serving_, which its handler reads.
    LoopbackHttpServer server_;
};

// A reader of the server's media and the relay that hands it out.
struct Relayed {
    // The reader counts each failure it reports into failures. failures is declared before reader,
    // so it already exists when the callback can first run. The relay shares ownership of the
    // reader.
    explicit Relayed(const std::string& url)
        : reader(std::make_shared<HttpMediaReader>(url, std::string(), [this](std::uint64_t) { ++failures; })),
          relay(std::make_unique<MediaRelay>(reader))
    {
    }
    bool Start()
    {
        if (!relay->Start())
            return false;
        const std::string& location = relay->Location();
        const std::size_t colon = location.rfind(':');
        const std::size_t slash = location.find('/', colon);
        port = std::uint16_t(std::stoi(location.substr(colon + 1, slash - colon - 1)));
        path = location.substr(slash);
        return true;
    }

    std::atomic<int> failures{0};
    std::shared_ptr<HttpMediaReader> reader;
    std::unique_ptr<MediaRelay> relay;
    std::uint16_t port = 0;
    std::string path;
};

// A connection to the port; one that does not wait for the connect does not wait
// for a listener whose queue is full.
int connectTo(std::uint16_t port, bool wait = true)
{
    // Without waiting, connect reports EINPROGRESS and the descriptor is kept. Any other failure
    // closes the socket and gives -1.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (wait ? 0 : SOCK_NONBLOCK), 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
        (wait || errno != EINPROGRESS)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendText(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        // MSG_NOSIGNAL makes a write to a closed peer fail with an error instead of raising
        // SIGPIPE.
        const ssize_t sent = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        done += std::size_t(sent);
    }
    return true;
}

std::string getRequest(const std::string& path, const std::string& range = {})
{
    std::string text = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: */*\r\n";
    if (!range.empty())
        text += "Range: " + range + "\r\n";
    return text + "\r\n";
}

// Reads into bytes until it holds at least `until` bytes, the peer closes or the
// wait limit passes. False when the connection was reset or the limit passed.
bool readInto(int fd, std::string* bytes, std::size_t until = SIZE_MAX)
{
    QElapsedTimer clock;
    clock.start();
    char buffer[65536];
    // Each poll waits only for what is left of kWaitLimitMs. A timeout or a poll error gives
    // false.
    while (bytes->size() < until) {
        pollfd readable{fd, POLLIN, 0};
        const int left = int(testsupport::kWaitLimitMs - clock.elapsed());
        if (left <= 0 || ::poll(&readable, 1, left) <= 0)
            return false;
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        // An error such as a reset gives false.
        if (got < 0)
            return false;
        // A close counts as success only when reading to the close. When a byte count was asked
        // for, an early close is a failure.
        if (got == 0)
            return until == SIZE_MAX;
        bytes->append(buffer, std::size_t(got));
    }
    return true;
}

struct Response {
    bool complete = false;  // ended by a close, not a reset
    int status = 0;
    std::string head;
    std::string body;

    // The field's value, "" when absent (then has is false).
    std::string Field(const std::string& name, bool* has = nullptr) const
    {
        // The leading CRLF means only a field that starts a line is matched, never the status
        // line. parse keeps the CRLF that ends the last field, so every value ends at a CRLF.
        const std::string key = "\r\n" + name + ": ";
        const std::size_t at = head.find(key);
        if (has)
            *has = at != std::string::npos;
        if (at == std::string::npos)
            return {};
        const std::size_t from = at + key.size();
        // "\r\nContent-Length: 100\r\n" gives "100".
        return head.substr(from, head.find("\r\n", from) - from);
    }
};

// Splits what came into the status, the head and the body.
Response parse(const std::string& bytes, bool complete)
{
    Response response;
    response.complete = complete;
    const std::size_t end = bytes.find("\r\n\r\n");
    // With no blank line or no "HTTP/1.1 " start, status stays 0 and head and body stay empty.
    if (end == std::string::npos || bytes.compare(0, 9, "HTTP/1.1 ") != 0)
        return response;
    // The three status digits follow the nine-character "HTTP/1.1 ".
    response.status = std::stoi(bytes.substr(9, 3));
    response.head = bytes.substr(0, end + 2);
    // The body is everything after the blank line, not decoded from any transfer coding. Tests
    // expect the relay's bodies as plain bytes ended by the close.
    response.body = bytes.substr(end + 4);
    return response;
}

Response readResponse(int fd)
{
    std::string bytes;
    const bool complete = readInto(fd, &bytes);
    return parse(bytes, complete);
}

// One connection per request. A failed connect gives a default Response: status 0, not complete. A
// failed send is left to show up in the response.
Response fetch(std::uint16_t port, const std::string& request)
{
    const int fd = connectTo(port);
    if (fd < 0)
        return {};
    sendText(fd, request);
    Response response = readResponse(fd);
    ::close(fd);
    return response;
}

}  // namespace

class TestMediaRelay : public QObject {
    Q_OBJECT
private slots:
    void cleanup();

    void rangesAreAnsweredAsHttpSays_data();
    void rangesAreAnsweredAsHttpSays();
    void otherRequestsAreRefusedWithoutTheMedia_data();
    void otherRequestsAreRefusedWithoutTheMedia();
    void mediaOfUnknownLengthIsServedToItsEndWhileOthersConnect();
    void brokenConnectionToMediaOfUnknownLengthResumesWhereItWas();
    void shortAnswersToMediaOfUnknownLengthEndOnlyAtItsEnd();
    void destroyingTheRelayReturnsAtOnceWhateverTheTransferDoes_data();
    void destroyingTheRelayReturnsAtOnceWhateverTheTransferDoes();
    void outOfDescriptorsRestsAndRecovers();
    void playlistIsRewrittenAndWhatItNamesIsServedThroughTheRelay();

private:
    const std::string media_ = makeMedia();
};

void TestMediaRelay::cleanup()
{
    // Every relay a test destroyed has ended before the next test.
    MediaRelay::JoinEnded();
}

void TestMediaRelay::rangesAreAnsweredAsHttpSays_data()
{
    QTest::addColumn<bool>("chunked");
    QTest::addColumn<QByteArray>("range");
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<QByteArray>("contentRange");  // empty: none
    QTest::addColumn<qint64>("contentLength");     // -1: none

    // n is the whole media, 600000 bytes.
    const qint64 n = qint64(kMediaBytes);
    QTest::newRow("sized, no range") << false << QByteArray() << 200 << 0ll << n << QByteArray() << n;
    QTest::newRow("sized, from the start")
        << false << QByteArray("bytes=0-") << 206 << 0ll << n << QByteArray("bytes 0-599999/600000") << n;
    QTest::newRow("sized, a middle part")
        << false << QByteArray("bytes=100-199") << 206 << 100ll << 100ll << QByteArray("bytes 100-199/600000") << 100ll;
    QTest::newRow("sized, to the end") << false << QByteArray("bytes=300000-") << 206 << 300000ll << 300000ll
                                       << QByteArray("bytes 300000-599999/600000") << 300000ll;
    // A last byte past the end is clamped to 599999: 10 bytes from 599990.
    QTest::newRow("sized, last past the end") << false << QByteArray("bytes=599990-700000") << 206 << 599990ll << 10ll
                                              << QByteArray("bytes 599990-599999/600000") << 10ll;
    QTest::newRow("sized, past the end") << false << QByteArray("bytes=600000-") << 416 << 0ll << 0ll
                                         << QByteArray("bytes */600000") << 0ll;
    // Not one well-formed range: the whole media, as a server that ignores Range.
    QTest::newRow("sized, two ranges") << false << QByteArray("bytes=0-1,5-6") << 200 << 0ll << n << QByteArray() << n;
    QTest::newRow("sized, no number after the dash")
        << false << QByteArray("bytes=500-x") << 200 << 0ll << n << QByteArray() << n;
    QTest::newRow("sized, reversed") << false << QByteArray("bytes=100-50") << 200 << 0ll << n << QByteArray() << n;
    QTest::newRow("sized, a suffix") << false << QByteArray("bytes=-500") << 200 << 0ll << n << QByteArray() << n;
    // A first byte too large to hold is treated like any malformed range.
    QTest::newRow("sized, a first byte too large")
        << false << QByteArray("bytes=99999999999999999999-") << 200 << 0ll << n << QByteArray() << n;

    // With a chunked server the relay has no length: no Content-Length, and the body is ended by
    // the close.
    QTest::newRow("chunked, no range") << true << QByteArray() << 200 << 0ll << n << QByteArray() << -1ll;
    // "bytes=0-" on media of unknown length is answered 200, not 206.
    QTest::newRow("chunked, from the start")
        << true << QByteArray("bytes=0-") << 200 << 0ll << n << QByteArray() << -1ll;
    // An open range on unknown length is answered 206, naming kUnknownEnd as the last byte and "*"
    // as the total.
    QTest::newRow("chunked, to the end") << true << QByteArray("bytes=300000-") << 206 << 300000ll << 300000ll
                                         << QByteArray("bytes 300000-") + kUnknownEnd + "/*" << -1ll;
    // A bounded range has a known size, so Content-Length 100 is sent even though the total is
    // unknown.
    QTest::newRow("chunked, a middle part")
        << true << QByteArray("bytes=100-199") << 206 << 100ll << 100ll << QByteArray("bytes 100-199/*") << 100ll;
    // Past the end of unknown-length media: 416 with no Content-Range.
    QTest::newRow("chunked, past the end")
        << true << QByteArray("bytes=700000-") << 416 << 0ll << 0ll << QByteArray() << 0ll;
    QTest::newRow("chunked, two ranges") << true << QByteArray("bytes=0-1,5-6") << 200 << 0ll << n << QByteArray()
                                         << -1ll;
    QTest::newRow("chunked, reversed") << true << QByteArray("bytes=100-50") << 200 << 0ll << n << QByteArray() << -1ll;
}

void TestMediaRelay::rangesAreAnsweredAsHttpSays()
{
    QFETCH(bool, chunked);
    QFETCH(QByteArray, range);
    QFETCH(int, status);
    QFETCH(qint64, first);
    QFETCH(qint64, length);
    QFETCH(QByteArray, contentRange);
    QFETCH(qint64, contentLength);

    // Each row gets a fresh server and relay.
    MediaServer server(media_, chunked ? Serving::Chunked : Serving::Sized);
    Relayed relayed(server.Url());
    QVERIFY(relayed.Start());
    const Response response = fetch(relayed.port, getRequest(relayed.path, range.toStdString()));
    QVERIFY(response.complete);
    QCOMPARE(response.status, status);
    bool has = false;
    QCOMPARE(QByteArray::fromStdString(response.Field("Content-Range", &has)), contentRange);
    // The expected value is empty for absent, so has must be true exactly when a Content-Range was
    // expected.
    QCOMPARE(has, !contentRange.isEmpty());
    const QByteArray length_ = QByteArray::fromStdString(response.Field("Content-Length", &has));
    if (status != 416)  // a refusal's length is what its close says
        QCOMPARE(has ? length_ : QByteArray("none"), contentLength < 0 ? "none" : QByteArray::number(contentLength));
    QCOMPARE(qint64(response.body.size()), length);
    // The body must be exactly the media's bytes from first for length.
    QVERIFY(response.body == media_.substr(std::size_t(first), std::size_t(length)));
    // The reader's failure callback never fired.
    QCOMPARE(relayed.failures.load(), 0);
}

void TestMediaRelay::otherRequestsAreRefusedWithoutTheMedia_data()
{
    QTest::addColumn<QByteArray>("request");  // %N: the media's path
    QTest::addColumn<int>("status");

    // The upstream server's own path, not the relay's.
    QTest::newRow("another path") << QByteArray("GET /lesson.mp4 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n") << 404;
    QTest::newRow("the path with a query") << QByteArray("GET %N?x=1 HTTP/1.1\r\n\r\n") << 404;
    QTest::newRow("another method") << QByteArray("POST %N HTTP/1.1\r\nContent-Length: 0\r\n\r\n") << 405;
    QTest::newRow("no version") << QByteArray("GET %N\r\n\r\n") << 400;
    QTest::newRow("not http") << QByteArray("\x16\x03\x01\x02\x01 hello\r\n\r\n") << 400;
    QTest::newRow("a field without a colon") << QByteArray("GET %N HTTP/1.1\r\nHost 127.0.0.1\r\n\r\n") << 400;
    QTest::newRow("a folded field") << QByteArray("GET %N HTTP/1.1\r\nRange: bytes=0-\r\n 5\r\n\r\n") << 400;
    // 20000 bytes of padding in one field.
    QTest::newRow("an oversized head") << QByteArray("GET %N HTTP/1.1\r\nX-Padding: ") + QByteArray(20000, 'a') +
                                              "\r\n\r\n"
                                       << 431;
}

void TestMediaRelay::otherRequestsAreRefusedWithoutTheMedia()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);

    MediaServer server(media_, Serving::Sized);
    Relayed relayed(server.Url());
    QVERIFY(relayed.Start());
    // %N becomes the relay's media path.
    const std::string text = request.replace("%N", QByteArray::fromStdString(relayed.path)).toStdString();
    const Response refused = fetch(relayed.port, text);
    QCOMPARE(refused.status, status);
    QVERIFY(refused.body.empty());
    // A refused request never reaches the upstream server.
    QCOMPARE(server.Requests(), 0);

    // The media's own request is answered after it.
    const Response answered = fetch(relayed.port, getRequest(relayed.path));
    // The relay still serves the media after a refusal on another connection.
    QCOMPARE(answered.status, 200);
    QVERIFY(answered.body == media_);
}

void TestMediaRelay::mediaOfUnknownLengthIsServedToItsEndWhileOthersConnect()
{
    MediaServer server(media_, Serving::Gated);
    Relayed relayed(server.Url());
    QVERIFY(relayed.Start());
    const int player = connectTo(relayed.port);
    QVERIFY(player >= 0);
    QVERIFY(sendText(player, getRequest(relayed.path)));
    std::string bytes;
    // 64 KiB arriving shows the transfer is under way. Held then waits until the server has passed
    // the half and is trickling.
    QVERIFY(readInto(player, &bytes, 64 * 1024));
    QTRY_VERIFY(server.Held());

    // While the server trickles the second half: connections that send nothing,
    // part of a head, a wrong path, a malformed head, an oversized head, a flood.
    std::vector<int> strangers;
    // A failed connect is recorded as -1, and an empty text sends nothing.
    const auto stranger = [&strangers, &relayed](const std::string& text) {
        const int fd = connectTo(relayed.port);
        if (fd >= 0 && !text.empty())
            sendText(fd, text);
        strangers.push_back(fd);
        return fd;
    };
    stranger({});
    stranger("GET " + relayed.path + " HTT");
    const int wrongPath = stranger(getRequest("/lesson.mp4"));
    const int malformed = stranger("GET " + relayed.path + "\r\n\r\n");
    const int oversized = stranger("GET " + relayed.path + " HTTP/1.1\r\nX: " + std::string(20000, 'a') + "\r\n\r\n");
    // 40 non-blocking connects flood the relay's accept queue without blocking the test thread.
    for (int i = 0; i < 40; ++i)
        strangers.push_back(connectTo(relayed.port, false));
    // Each bad connection must be answered while the media transfer is still trickling.
    QCOMPARE(readResponse(wrongPath).status, 404);
    QCOMPARE(readResponse(malformed).status, 400);
    QCOMPARE(readResponse(oversized).status, 431);

    // With the gate open the rest goes out in full chunks, and the player reads until the relay
    // closes.
    server.OpenGate();
    const bool complete = readInto(player, &bytes);
    ::close(player);
    for (const int fd : strangers)
        if (fd >= 0)
            ::close(fd);
    const Response response = parse(bytes, complete);
    QVERIFY(response.complete);
    QCOMPARE(response.status, 200);
    QCOMPARE(response.body.size(), media_.size());
    QVERIFY(response.body == media_);
    // One upstream request: none of the strangers caused another, and the media came over one
    // transfer.
    QCOMPARE(server.Requests(), 1);
    QCOMPARE(relayed.failures.load(), 0);
}

void TestMediaRelay::brokenConnectionToMediaOfUnknownLengthResumesWhereItWas()
{
    // libvlc's http access asks "bytes=0-" first; when its connection breaks, it
    // asks again from where it was and takes only a 206 with a Content-Range that
    // starts there (or a 416) for an answer.
    MediaServer server(media_, Serving::Chunked);
    Relayed relayed(server.Url());
    QVERIFY(relayed.Start());
    const int first = connectTo(relayed.port);
    QVERIFY(sendText(first, getRequest(relayed.path, "bytes=0-")));
    std::string bytes;
    // 100000 bytes including the head are read, then the connection is closed mid-transfer.
    // resumeAt is the body bytes received, less than 100000 by the head's length.
    QVERIFY(readInto(first, &bytes, 100000));
    ::close(first);
    const Response start = parse(bytes, true);
    QCOMPARE(start.status, 200);
    const std::size_t resumeAt = start.body.size();

    const Response rest = fetch(relayed.port, getRequest(relayed.path, "bytes=" + std::to_string(resumeAt) + "-"));
    QVERIFY(rest.complete);
    QCOMPARE(rest.status, 206);
    QCOMPARE(rest.Field("Content-Range"), "bytes " + std::to_string(resumeAt) + "-" + kUnknownEnd + "/*");
    // Together the two bodies are exactly the media, with no gap and no overlap.
    QVERIFY(start.body + rest.body == media_);

    // Its end is known now: a range past it is refused with the length.
    const Response past = fetch(relayed.port, getRequest(relayed.path, "bytes=" + std::to_string(kMediaBytes) + "-"));
    QCOMPARE(past.status, 416);
    QCOMPARE(past.Field("Content-Range"), "bytes */" + std::to_string(kMediaBytes));
    QCOMPARE(relayed.failures.load(), 0);
}

void TestMediaRelay::shortAnswersToMediaOfUnknownLengthEndOnlyAtItsEnd()
{
    // The server sends a part of each range asked for and never says the length:
    // each answer that brought all it named is asked on, so a range is answered to
    // the media's true end, and one past the first part's end is not refused. The
    // media is long enough that a range in it is asked of the server, not read on to.
    const std::string media = media_ + media_ + media_ + media_ + media_;
    MediaServer server(media, Serving::ShortRanges);
    Relayed relayed(server.Url());
    QVERIFY(relayed.Start());
    // The media is 5 × 600000 = 3000000 bytes, and middle is 2000000. The 1000000 bytes asked for
    // need 16 parts of at most 64 KiB from the server.
    const std::size_t middle = media.size() * 2 / 3;
    const Response rest = fetch(relayed.port, getRequest(relayed.path, "bytes=" + std::to_string(middle) + "-"));
    QVERIFY(rest.complete);
    QCOMPARE(rest.status, 206);
    QCOMPARE(rest.body.size(), media.size() - middle);
    QVERIFY(rest.body == media.substr(middle));

    // later is 2100000, past the first 64 KiB part from middle, which ends at 2065535. It must be
    // answered, not refused.
    const std::size_t later = middle + 100000;
    const Response again = fetch(relayed.port, getRequest(relayed.path, "bytes=" + std::to_string(later) + "-"));
    QVERIFY(again.complete);
    QCOMPARE(again.status, 206);
    QVERIFY(again.body == media.substr(later));

    // Exactly at 3000000: 416, naming the length that is known by now.
    const Response past = fetch(relayed.port, getRequest(relayed.path, "bytes=" + std::to_string(media.size()) + "-"));
    QCOMPARE(past.status, 416);
    QCOMPARE(past.Field("Content-Range"), "bytes */" + std::to_string(media.size()));
    QCOMPARE(relayed.failures.load(), 0);
}

void TestMediaRelay::destroyingTheRelayReturnsAtOnceWhateverTheTransferDoes_data()
{
    QTest::addColumn<int>("serving");
    QTest::newRow("request never answered") << int(Serving::Silent);
    QTest::newRow("head half sent") << int(Serving::HalfHead);
    QTest::newRow("body stalled") << int(Serving::Stalled);
}

void TestMediaRelay::destroyingTheRelayReturnsAtOnceWhateverTheTransferDoes()
{
    QFETCH(int, serving);

    // The row's int is cast back to its Serving.
    MediaServer server(media_, Serving(serving));
    auto relayed = std::make_unique<Relayed>(server.Url());
    QVERIFY(relayed->Start());
    const int player = connectTo(relayed->port);
    QVERIFY(sendText(player, getRequest(relayed->path, "bytes=0-")));
    // Waits until the handler sits in Hold, so the transfer is stuck at the row's stage.
    QTRY_VERIFY(server.Held());
    std::string bytes;
    if (Serving(serving) == Serving::Stalled)
        QVERIFY(readInto(player, &bytes, 1024));

    QElapsedTimer clock;
    clock.start();
    // Destroying the relay is timed in microseconds. The time is only logged; nothing is asserted
    // on it.
    relayed.reset();
    const qint64 destroyed = clock.nsecsElapsed() / 1000;
    // The thread ends on its own: the player's connection is let go of.
    const bool complete = readInto(player, &bytes);
    // The player's connection either did not end with a clean close, or it ended short of the
    // whole media.
    QVERIFY(!complete || parse(bytes, true).body.size() < kMediaBytes);
    ::close(player);
    // Waits for the destroyed relay's thread. The log line reports how much later this returned.
    MediaRelay::JoinEnded();
    qInfo("destroyed in %lld us, its thread joined %lld us later", destroyed, clock.nsecsElapsed() / 1000 - destroyed);
}

void TestMediaRelay::outOfDescriptorsRestsAndRecovers()
{
    MediaServer server(media_, Serving::Sized);
    Relayed relayed(server.Url());
    QVERIFY(relayed.Start());
    testsupport::LogRecorder log;

    // A socket made while descriptors are left, connected when none are: the relay's
    // accept fails for want of a descriptor, and the connection stays queued.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QVERIFY(fd >= 0);
    rlimit limit{};
    QCOMPARE(getrlimit(RLIMIT_NOFILE, &limit), 0);
    // Kept so the limit can be put back.
    const rlimit saved = limit;
    // The lowest free number is what the next descriptor would get.
    const int lowestFree = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    QVERIFY(lowestFree >= 0);
    ::close(lowestFree);
    limit.rlim_cur = rlim_t(lowestFree);
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &limit), 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(relayed.port);
    // connect uses the descriptor already made, so it completes into the relay's listen queue
    // without a new one.
    const int connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    QTRY_VERIFY(log.Text().contains(QLatin1String("the media relay cannot take a connection")));
    // The limit is restored before connect's result is checked.
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &saved), 0);
    QCOMPARE(connected, 0);

    // Said once, and the queued connection is answered once descriptors are back.
    QVERIFY(sendText(fd, getRequest(relayed.path, "bytes=0-99")));
    const Response response = readResponse(fd);
    ::close(fd);
    QCOMPARE(response.status, 206);
    QVERIFY(response.body == media_.substr(0, 100));
    // The failure is logged once, not once per failed accept.
    QCOMPARE(log.Text().count(QLatin1String("the media relay cannot take a connection")), 1);
    QVERIFY(log.Text().contains(QLatin1String("the media relay takes connections again")));
}

void TestMediaRelay::playlistIsRewrittenAndWhatItNamesIsServedThroughTheRelay()
{
    // Segments of two servers: relative and absolute addresses, a key, a segment
    // whose server redirects to a local file, one of another scheme, and a segment
    // that holds its second half until another has been served.
    std::atomic<bool> fastServed{false};
    std::atomic<bool> released{false};
    const std::string segment = media_.substr(0, 100000);
    // A second server, one thread per connection. Only /far/seg1.ts is found, with the body "far".
    LoopbackHttpServer other(
        [&](const std::string& line, const std::string&, const LoopbackHttpServer::Send& send) {
            const bool found = line.rfind("GET /far/seg1.ts ", 0) == 0;
            send(found ? "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nfar"
                       : "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
        },
        LoopbackHttpServer::EachConnection::OnItsOwnThread);
    const std::string playlist = "\xEF\xBB\xBF#EXTM3U\r\n#EXT-X-KEY:METHOD=AES-128,URI=\"key.bin\"\r\n#EXTINF:2,\r\n"
                                 "seg0.ts\r\n#EXTINF:2,\r\n" +
                                 other.BaseUrl() +
                                 "/far/seg1.ts\r\n#EXTINF:2,\r\nslow.ts\r\n#EXTINF:2,\r\nhop.ts\r\n#EXTINF:2,\r\n"
                                 "file:///etc/passwd\r\n#EXT-X-ENDLIST\r\n";
    LoopbackHttpServer server(
        [&](const std::string& line, const std::string& head, const LoopbackHttpServer::Send& send) {
            // The path lies between "GET " and the next space; this takes for granted a method of
            // three letters and a space.
            const std::string path = line.substr(4, line.find(' ', 4) - 4);
            const auto ok = [](const std::string& body) {
                return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
            };
            if (path == "/hls/index.m3u8") {
                send(ok(playlist));
            } else if (path == "/hls/key.bin") {
                send(ok("0123456789abcdef"));
            } else if (path == "/hls/seg0.ts") {
                std::size_t first = 0;
                const std::size_t range = head.find("Range: bytes=");
                if (range != std::string::npos)
                    first = std::stoul(head.substr(range + 13));
                // seg0 honours a first byte like Sized, but answers 206 only when that first byte
                // is above 0.
                send(std::string(first > 0 ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n") +
                     "Content-Length: " + std::to_string(segment.size() - first) + "\r\n" +
                     (first > 0 ? "Content-Range: bytes " + std::to_string(first) + "-" +
                                      std::to_string(segment.size() - 1) + "/" + std::to_string(segment.size()) + "\r\n"
                                : std::string()) +
                     "\r\n" + segment.substr(first));
                fastServed = true;
            } else if (path == "/hls/slow.ts") {
                // slow.ts promises the whole segment, sends half, waits until seg0 has been served
                // (or released is set), then sends the rest.
                if (!send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(segment.size()) + "\r\n\r\n" +
                          segment.substr(0, segment.size() / 2)))
                    return;
                while (!fastServed && !released)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                send(segment.substr(segment.size() / 2));
            } else if (path == "/hls/hop.ts") {
                // A redirect to a local file.
                send("HTTP/1.1 302 Found\r\nLocation: file:///etc/passwd\r\nContent-Length: 0\r\n\r\n");
            } else {
                send("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
            }
        },
        LoopbackHttpServer::EachConnection::OnItsOwnThread);
    Relayed relayed(server.BaseUrl() + "/hls/index.m3u8");
    QVERIFY(relayed.Start());

    const Response answer = fetch(relayed.port, getRequest(relayed.path));
    QVERIFY(answer.complete);
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.Field("Content-Type"), std::string("application/vnd.apple.mpegurl"));
    // The Content-Length must equal the rewritten text's size, not the upstream playlist's.
    QCOMPARE(answer.Field("Content-Length"), std::to_string(answer.body.size()));
    // Every address is the relay's; the local file's is refused.
    const std::string relay = relayed.relay->Location();
    const QStringList lines = QString::fromStdString(answer.body).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // 13 lines: the header, the key, five EXTINF lines with their five addresses, and ENDLIST.
    // They are split on LF and compared without CR.
    QCOMPARE(lines.size(), 13);
    QCOMPARE(lines[0], QStringLiteral("#EXTM3U"));
    // Addresses are numbered by the relay in the order they appear: key 1, seg0 2, the far seg1 3,
    // slow 4, hop 5. The file address has no number and becomes /refused.
    QCOMPARE(lines[1], QString::fromStdString("#EXT-X-KEY:METHOD=AES-128,URI=\"" + relay + "/1/key.bin\""));
    QStringList addresses;
    for (const QString& line : lines)
        if (!line.startsWith(QLatin1Char('#')))
            addresses << line;
    QCOMPARE(addresses,
             QStringList({QString::fromStdString(relay + "/2/seg0.ts"), QString::fromStdString(relay + "/3/seg1.ts"),
                          QString::fromStdString(relay + "/4/slow.ts"), QString::fromStdString(relay + "/5/hop.ts"),
                          QString::fromStdString(relay + "/refused")}));
    // Turns a full relay address into a path on the relay's port.
    const auto pathOf = [&relay, &relayed](const std::string& address) {
        return relayed.path + address.substr(relay.size());
    };
    // A range of the playlist is one of the rewritten text.
    const Response part = fetch(relayed.port, getRequest(relayed.path, "bytes=3-20"));
    QCOMPARE(part.status, 206);
    QCOMPARE(part.body, answer.body.substr(3, 18));

    // The held segment does not hold another.
    const int slow = connectTo(relayed.port);
    QVERIFY(sendText(slow, getRequest(pathOf(relay + "/4/slow.ts"))));
    std::string slowBytes;
    // A quarter of the segment, 25000 bytes including the head, shows slow.ts is mid-transfer and
    // waiting in its handler.
    QVERIFY(readInto(slow, &slowBytes, segment.size() / 4));
    // Serving seg0 sets fastServed, which frees slow.ts. Reading slow to its close below succeeds
    // only because seg0 was not held behind it.
    const Response fast = fetch(relayed.port, getRequest(pathOf(relay + "/2/seg0.ts")));
    QVERIFY(fast.complete);
    QCOMPARE(fast.status, 200);
    QVERIFY(fast.body == segment);
    QVERIFY(readInto(slow, &slowBytes));
    ::close(slow);
    released = true;
    QVERIFY(parse(slowBytes, true).body == segment);

    // A range on a segment comes back with the upstream's 206 and its Content-Range.
    const Response ranged = fetch(relayed.port, getRequest(pathOf(relay + "/2/seg0.ts"), "bytes=1000-"));
    QCOMPARE(ranged.status, 206);
    QCOMPARE(ranged.Field("Content-Range"),
             "bytes 1000-" + std::to_string(segment.size() - 1) + "/" + std::to_string(segment.size()));
    QVERIFY(ranged.body == segment.substr(1000));
    // The far segment comes from the other server through its number, 3.
    QCOMPARE(fetch(relayed.port, getRequest(pathOf(relay + "/3/seg1.ts"))).body, std::string("far"));
    QCOMPARE(fetch(relayed.port, getRequest(pathOf(relay + "/1/key.bin"))).body, std::string("0123456789abcdef"));
    QCOMPARE(relayed.failures.load(), 0);
    // Never opened: the local file's address, a number never given, and the redirect to a file.
    QCOMPARE(fetch(relayed.port, getRequest(pathOf(relay + "/refused"))).status, 404);
    QCOMPARE(fetch(relayed.port, getRequest(relayed.path + "/9/seg9.ts")).status, 404);
    // "x2" is not a number the relay gave out.
    QCOMPARE(fetch(relayed.port, getRequest(relayed.path + "/x2/seg0.ts")).status, 404);
    // The redirect to a file is answered 502.
    QCOMPARE(fetch(relayed.port, getRequest(pathOf(relay + "/5/hop.ts"))).status, 502);
    // Exactly one of these four refused requests made the reader report a failure; the count was 0
    // just before them.
    QCOMPARE(relayed.failures.load(), 1);
}

// No GUI application is needed; the QTRY macros still run the event loop.
QTEST_GUILESS_MAIN(TestMediaRelay)
#include "tst_media_relay.moc"
