#include "MediaRelay.h"

#include "HlsPlaylistRewriter.h"
#include "HttpMediaReader.h"
#include "RelayRequest.h"

#include <glog/logging.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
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

using Clock = std::chrono::steady_clock;

// How long a connection may take to send its request head, and how large it may be.
constexpr int kHeadLimitMs = 10000;
constexpr std::size_t kHeadBytes = 16 * 1024;
// Connections whose head is still coming; past this the oldest is dropped.
constexpr std::size_t kMaxWaiting = 8;
// How long the listener rests when no descriptor is left for a new connection.
constexpr int kAcceptPauseMs = 250;
// What one read of the reader may bring for the socket.
constexpr std::size_t kChunkBytes = 256 * 1024;
// The last byte of a range of unknown length that runs to the media's end: one less
// than the largest length, which libvlc's http access reads as "size unknown".
constexpr std::uint64_t kUnknownLastByte = UINT64_MAX - 1;
// The resources of a playlist answered at once (libvlc's HLS reads a segment of each
// rendition, and may open the next before the last has gone).
constexpr std::size_t kMaxResourceAnswers = 8;

constexpr char kMediaType[] = "application/octet-stream";
constexpr char kPlaylistType[] = "application/vnd.apple.mpegurl";

// What the first bytes of a media say it is.
enum class Kind { Media, Playlist, Failed };

// The first bytes of an opened media, as many as tell whether it is a playlist.
std::string ReadSignature(HttpMediaReader& reader)
{
    char head[HlsPlaylistRewriter::kSignatureBytes];
    std::size_t have = 0;
    // Reads on only while the bytes may still begin a playlist: other media are
    // answered as soon as their first byte has come.
    while (have < sizeof head && HlsPlaylistRewriter::MayBeginPlaylist(head, have)) {
        const ssize_t got = reader.Read(reinterpret_cast<unsigned char*>(head + have), sizeof head - have);
        if (got <= 0)
            break;
        have += std::size_t(got);
    }
    return std::string(head, have);
}

// Reads the start of an opened media: a playlist is read whole (bounded) into text;
// any other media is left at its start, with nothing asked of its server again.
Kind Sniff(HttpMediaReader& reader, std::uint64_t size, std::string* text)
{
    const std::string head = ReadSignature(reader);
    if (!HlsPlaylistRewriter::LooksLikePlaylist(head.data(), head.size())) {
        reader.Seek(0);
        return Kind::Media;
    }
    if (size != UINT64_MAX && size > HlsPlaylistRewriter::kMaxPlaylistBytes) {
        LOG(WARNING) << "Stream player: a playlist of " << size << " bytes is larger than "
                     << HlsPlaylistRewriter::kMaxPlaylistBytes << "; it is not played";
        return Kind::Failed;
    }
    *text = head;
    std::string chunk(64 * 1024, '\0');
    for (;;) {
        const ssize_t got = reader.Read(reinterpret_cast<unsigned char*>(&chunk[0]), chunk.size());
        if (got == 0)
            return Kind::Playlist;
        if (got < 0)
            return Kind::Failed;
        text->append(chunk, 0, std::size_t(got));
        if (text->size() > HlsPlaylistRewriter::kMaxPlaylistBytes) {
            LOG(WARNING) << "Stream player: a playlist is larger than " << HlsPlaylistRewriter::kMaxPlaylistBytes
                         << " bytes; it is not played";
            return Kind::Failed;
        }
    }
}

}  // namespace

bool StartsAsPlaylist(HttpMediaReader& reader)
{
    const std::string head = ReadSignature(reader);
    reader.Seek(0);
    return HlsPlaylistRewriter::LooksLikePlaylist(head.data(), head.size());
}

namespace {

// The number of a relay address /<name>/<number>/<file> of a resource, 0 for any
// other target.
std::size_t ResourceNumber(const std::string& target, const std::string& media)
{
    if (target.compare(0, media.size() + 1, media + "/") != 0)
        return 0;
    const std::size_t slash = target.find('/', media.size() + 1);
    if (slash == std::string::npos || slash == media.size() + 1 || slash - media.size() - 1 > 9)
        return 0;
    std::size_t number = 0;
    for (std::size_t at = media.size() + 1; at < slash; ++at) {
        if (target[at] < '0' || target[at] > '9')
            return 0;
        number = number * 10 + std::size_t(target[at] - '0');
    }
    return number;
}

// The head of an answer to a range of a media of known length: false when the
// range starts past the end (then the 416's fields). end: one past the last byte.
bool KnownLengthAnswer(std::uint64_t size, bool ranged, const ByteRange& range, const char* type, std::string* status,
                       std::string* fields, std::uint64_t* end)
{
    const std::uint64_t first = ranged ? range.first : 0;
    if (ranged && first >= size) {
        *status = "416 Range Not Satisfiable";
        *fields = "Content-Range: bytes */" + std::to_string(size) + "\r\nContent-Length: 0\r\n";
        return false;
    }
    *end = range.last == UINT64_MAX ? size : std::min(range.last + 1, size);
    *status = ranged ? "206 Partial Content" : "200 OK";
    *fields = std::string("Accept-Ranges: bytes\r\nContent-Type: ") + type + "\r\n";
    *fields += "Content-Length: " + std::to_string(*end - first) + "\r\n";
    if (ranged)
        *fields += "Content-Range: bytes " + std::to_string(first) + "-" + std::to_string(*end - 1) + "/" +
                   std::to_string(size) + "\r\n";
    return true;
}

// The range fields of a 206 from a media of unknown length, with its first bytes
// already read: to the largest last byte when the range runs to the end.
std::string UnknownLengthRangeFields(std::uint64_t first, const ByteRange& range)
{
    std::string fields = "Content-Range: bytes " + std::to_string(first) + "-" +
                         std::to_string(range.last == UINT64_MAX ? kUnknownLastByte : range.last) + "/*\r\n";
    const std::uint64_t end = range.last == UINT64_MAX ? UINT64_MAX : range.last + 1;
    if (end != UINT64_MAX)
        fields += "Content-Length: " + std::to_string(end - first) + "\r\n";
    return fields;
}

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

// The close that follows makes the peer see a broken answer, never a complete one.
void Reset(int connection)
{
    const linger now{1, 0};
    setsockopt(connection, SOL_SOCKET, SO_LINGER, &now, sizeof now);
}

// The threads of destroyed relays, until they are joined. Never destroyed: a relay
// may end during the process's exit.
struct EndingThread {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> ended;
};
struct EndingThreads {
    std::mutex mutex;
    std::vector<EndingThread> threads;
};
EndingThreads& Endings()
{
    static EndingThreads* const endings = new EndingThreads;
    return *endings;
}

// Keeps the thread for a later join, and joins those that have already ended.
void HandOver(std::thread thread, std::shared_ptr<std::atomic<bool>> ended)
{
    std::vector<EndingThread> done;
    {
        EndingThreads& endings = Endings();
        const std::lock_guard<std::mutex> lock(endings.mutex);
        auto& threads = endings.threads;
        for (auto it = threads.begin(); it != threads.end();) {
            if (*it->ended) {
                done.push_back(std::move(*it));
                it = threads.erase(it);
            } else {
                ++it;
            }
        }
        threads.push_back({std::move(thread), std::move(ended)});
    }
    for (EndingThread& ending : done)
        ending.thread.join();
}

}  // namespace

// The relay's thread and everything it uses, shared with the relay object so that
// it outlives it when the thread is still in a call of the reader.
class MediaRelay::Loop {
public:
    explicit Loop(std::shared_ptr<HttpMediaReader> reader) : reader_(std::move(reader)), name_(RandomName()) {}
    ~Loop();
    Loop(const Loop&) = delete;
    Loop& operator=(const Loop&) = delete;

    bool Listen(std::string* location);
    void Run();
    // Any thread: makes Run return soon, and a waiting call of any reader at once.
    void End();

private:
    // A connection whose request head is still coming.
    struct Waiting {
        int fd;
        std::string head;
        Clock::time_point deadline;
    };
    // A resource of a playlist being answered on a thread of its own, with a reader of
    // its own. The relay's thread closes the connection once the thread is done.
    struct Resource {
        int fd = -1;
        std::shared_ptr<HttpMediaReader> reader;
        std::shared_ptr<std::atomic<bool>> done;
        std::shared_ptr<std::atomic<bool>> broken;  // the answer was cut short
        std::thread thread;
        bool left = false;  // libvlc has closed its side: the reader was interrupted
    };
    // The answer to libvlc's latest request.
    struct Answer {
        int fd = -1;
        std::string out;  // bytes still to send, from `sent` on
        std::size_t sent = 0;
        bool reading = false;   // more of the media follows what is in out
        std::uint64_t at = 0;   // the next byte of the media to read
        std::uint64_t end = 0;  // one past the last byte answered; UINT64_MAX: the media's end
    };

    int PollTimeout(Clock::time_point now) const;
    void Accept();
    void DropLate(Clock::time_point now);
    void ReadHead(int fd);
    void Request(int fd, const std::string& head);
    // Answers a connection that does not take over, and closes it.
    void Refuse(int fd, const char* status, const std::string& fields = {});
    void TakeOver(int fd, const RelayRequest& request);
    // Opens the media's reader anew; false when it cannot be answered.
    bool OpenMedia();
    // Any thread: a playlist read from base, rewritten into out (logged when it is
    // refused, or when some of its addresses are).
    bool RewritePlaylist(const std::string& text, const std::string& base, std::string* out);
    void StartResource(int fd, const RelayRequest& request, const std::string& url);
    // On a resource's thread: the whole answer, from the reader to the connection.
    void ServeResource(int fd, const RelayRequest& request, HttpMediaReader& reader, std::atomic<bool>* broken);
    // On a resource's thread: false once the bytes cannot go (libvlc has gone, or
    // the relay ends).
    bool SendAll(int fd, const char* data, std::size_t length);
    // Closes the connections of the resources whose threads are done; all of them
    // (interrupted and joined first) when the relay ends.
    void Reap(bool all);
    void Begin(const std::string& status, const std::string& fields, std::uint64_t first, std::uint64_t end,
               bool withBody, const std::string& start = {});
    void Advance();
    bool ReadMore();
    void EndAnswer(bool broken);
    // 416 for a range the media does not reach; end: its length, UINT64_MAX unknown.
    void RefuseRange(std::uint64_t end);

    const std::shared_ptr<HttpMediaReader> reader_;
    const std::string name_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};  // readable once the relay ends
    int reap_[2] = {-1, -1};  // readable when a resource's thread is done
    std::atomic<bool> ending_{false};

    std::mutex tableMutex_;  // the rewriter, used by every thread that reads a playlist
    std::unique_ptr<HlsPlaylistRewriter> rewriter_;
    std::mutex resourcesMutex_;  // resources_ against End
    std::vector<Resource> resources_;

    // The thread's own from here on.
    std::vector<Waiting> waiting_;
    Answer answer_;
    bool opened_ = false;  // the reader answered its open
    std::uint64_t size_ = UINT64_MAX;
    std::uint64_t endSeen_ = UINT64_MAX;  // where a media of unknown length was read to its end
    bool isPlaylist_ = false;             // the media is a playlist, answered from playlist_
    std::string playlist_;                // rewritten
    Clock::time_point acceptAgain_;
    bool outOfDescriptors_ = false;
    bool crowded_ = false;
};

MediaRelay::Loop::~Loop()
{
    for (const Waiting& waiting : waiting_)
        close(waiting.fd);
    for (const int fd : {answer_.fd, listener_, wake_[0], wake_[1], reap_[0], reap_[1]})
        if (fd >= 0)
            close(fd);
}

bool MediaRelay::Loop::Listen(std::string* location)
{
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0 || pipe2(reap_, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener_ < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 16) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        LOG(WARNING) << "Stream player: no loopback socket for the media (" << std::strerror(errno) << ")";
        return false;
    }
    *location = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/" + name_;
    rewriter_ = std::make_unique<HlsPlaylistRewriter>(*location);
    return true;
}

void MediaRelay::Loop::End()
{
    ending_ = true;
    reader_->Interrupt();
    {
        const std::lock_guard<std::mutex> lock(resourcesMutex_);
        for (const Resource& resource : resources_)
            resource.reader->Interrupt();
    }
    if (wake_[1] >= 0) {
        const char byte = 1;
        while (write(wake_[1], &byte, 1) < 0 && errno == EINTR) {
        }
    }
}

void MediaRelay::Loop::Run()
{
    std::vector<pollfd> waits;
    while (!ending_) {
        const Clock::time_point now = Clock::now();
        DropLate(now);
        const bool listening = now >= acceptAgain_;
        const bool sending = answer_.fd >= 0 && answer_.sent < answer_.out.size();
        waits.clear();
        waits.push_back({wake_[0], POLLIN, 0});
        waits.push_back({listening ? listener_ : -1, POLLIN, 0});
        // Without POLLOUT the answer's socket still reports an error or a hang-up.
        waits.push_back({answer_.fd, short(sending ? POLLOUT : 0), 0});
        waits.push_back({reap_[0], POLLIN, 0});
        // A resource's connection is watched until libvlc closes its side.
        for (const Resource& resource : resources_)
            waits.push_back({resource.left ? -1 : resource.fd, POLLRDHUP, 0});
        const std::size_t firstWaiting = waits.size();
        for (const Waiting& waiting : waiting_)
            waits.push_back({waiting.fd, POLLIN, 0});
        const int ready = poll(waits.data(), nfds_t(waits.size()), PollTimeout(now));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            LOG(WARNING) << "Stream player: the media relay cannot wait for its sockets (" << std::strerror(errno)
                         << ")";
            break;
        }
        if (ending_ || waits[0].revents)
            break;
        if (answer_.fd >= 0 && !sending && (waits[2].revents & (POLLERR | POLLHUP | POLLNVAL)))
            EndAnswer(false);  // libvlc has gone
        for (std::size_t i = 0; i < resources_.size(); ++i) {
            if (waits[4 + i].revents && !resources_[i].left) {
                resources_[i].left = true;
                resources_[i].reader->Interrupt();
            }
        }
        if (waits[3].revents) {
            char drained[64];
            while (read(reap_[0], drained, sizeof drained) > 0) {
            }
            Reap(false);
        }
        // The heads that have come before new connections are taken: a flood of
        // connects pushes out only the oldest that have sent nothing complete.
        std::vector<int> readable;
        for (std::size_t i = firstWaiting; i < waits.size(); ++i)
            if (waits[i].revents)
                readable.push_back(waits[i].fd);
        for (const int fd : readable)
            ReadHead(fd);
        if (listening && (waits[1].revents & POLLIN))
            Accept();
        Advance();
    }
    if (answer_.fd >= 0)
        EndAnswer(true);
    Reap(true);
    // Lets go of the transfer here rather than on the thread that drops the last
    // share of the reader.
    reader_->Close();
}

int MediaRelay::Loop::PollTimeout(Clock::time_point now) const
{
    // The answer's next read of the reader comes after one look at the sockets.
    if (answer_.fd >= 0 && answer_.reading && answer_.sent == answer_.out.size())
        return 0;
    bool any = false;
    Clock::time_point until;
    for (const Waiting& waiting : waiting_) {
        if (!any || waiting.deadline < until)
            until = waiting.deadline;
        any = true;
    }
    if (now < acceptAgain_ && (!any || acceptAgain_ < until)) {
        until = acceptAgain_;
        any = true;
    }
    if (!any)
        return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count() + 1;
    return int(std::max<std::int64_t>(left, 0));
}

void MediaRelay::Loop::Accept()
{
    for (std::size_t i = 0; i < kMaxWaiting; ++i) {
        const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // The connection stays queued and the listener readable: rest
                // instead of trying again at once.
                if (!outOfDescriptors_)
                    LOG(WARNING) << "Stream player: the media relay cannot take a connection (" << std::strerror(errno)
                                 << "); it tries again every " << kAcceptPauseMs << " ms";
                outOfDescriptors_ = true;
                acceptAgain_ = Clock::now() + std::chrono::milliseconds(kAcceptPauseMs);
                return;
            }
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;  // none left (EAGAIN)
        }
        if (outOfDescriptors_) {
            LOG(INFO) << "Stream player: the media relay takes connections again";
            outOfDescriptors_ = false;
        }
        if (waiting_.size() >= kMaxWaiting) {
            if (!crowded_)
                LOG(WARNING) << "Stream player: more than " << kMaxWaiting
                             << " connections to the media relay have sent no request; the oldest are dropped";
            crowded_ = true;
            close(waiting_.front().fd);
            waiting_.erase(waiting_.begin());
        }
        waiting_.push_back({fd, {}, Clock::now() + std::chrono::milliseconds(kHeadLimitMs)});
        // libvlc sends its head with the connect: take it before more connects come.
        ReadHead(fd);
    }
}

void MediaRelay::Loop::DropLate(Clock::time_point now)
{
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        if (it->deadline <= now) {
            close(it->fd);
            it = waiting_.erase(it);
        } else {
            ++it;
        }
    }
}

void MediaRelay::Loop::ReadHead(int fd)
{
    const auto found =
        std::find_if(waiting_.begin(), waiting_.end(), [fd](const Waiting& waiting) { return waiting.fd == fd; });
    if (found == waiting_.end())
        return;
    const std::size_t index = std::size_t(found - waiting_.begin());
    char buffer[4096];
    for (;;) {
        Waiting& waiting = waiting_[index];
        const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (got <= 0) {
            close(fd);
            waiting_.erase(waiting_.begin() + std::ptrdiff_t(index));
            return;
        }
        const std::size_t from = waiting.head.size() >= 3 ? waiting.head.size() - 3 : 0;
        waiting.head.append(buffer, std::size_t(got));
        const std::size_t end = waiting.head.find("\r\n\r\n", from);
        if (end != std::string::npos && end + 4 <= kHeadBytes) {
            const std::string head = waiting.head.substr(0, end + 4);
            waiting_.erase(waiting_.begin() + std::ptrdiff_t(index));
            Request(fd, head);
            return;
        }
        if (waiting.head.size() > kHeadBytes) {
            waiting_.erase(waiting_.begin() + std::ptrdiff_t(index));
            Refuse(fd, "431 Request Header Fields Too Large");
            return;
        }
    }
}

void MediaRelay::Loop::Request(int fd, const std::string& head)
{
    RelayRequest request;
    if (!ParseRelayRequest(head, &request)) {
        Refuse(fd, "400 Bad Request");
        return;
    }
    // The media's own name, or a resource of its playlists: /<name>/<number>/<file>.
    const std::string media = "/" + name_;
    std::string url;
    if (request.target != media) {
        const std::size_t n = ResourceNumber(request.target, media);
        const std::lock_guard<std::mutex> lock(tableMutex_);
        const std::string* found = n > 0 ? rewriter_->Resource(n) : nullptr;
        if (!found) {
            Refuse(fd, "404 Not Found");
            return;
        }
        url = *found;
    }
    if (request.method != "GET" && request.method != "HEAD") {
        Refuse(fd, "405 Method Not Allowed", "Allow: GET, HEAD\r\n");
        return;
    }
    if (url.empty())
        TakeOver(fd, request);
    else
        StartResource(fd, request, url);
}

void MediaRelay::Loop::Refuse(int fd, const char* status, const std::string& fields)
{
    const std::string text =
        std::string("HTTP/1.1 ") + status + "\r\n" + fields + "Content-Length: 0\r\nConnection: close\r\n\r\n";
    // A short answer fits the socket's buffer; what does not go now is not waited for.
    while (send(fd, text.data(), text.size(), MSG_NOSIGNAL) < 0 && errno == EINTR) {
    }
    shutdown(fd, SHUT_WR);
    // What the peer has sent and nobody read would turn the close into a reset that
    // can overtake the answer.
    char buffer[4096];
    for (std::size_t drained = 0; drained < kHeadBytes;) {
        const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        drained += std::size_t(got);
    }
    close(fd);
}

void MediaRelay::Loop::TakeOver(int fd, const RelayRequest& request)
{
    // libvlc asks again (a seek, or a broken connection): it has left the answer before.
    if (answer_.fd >= 0)
        EndAnswer(false);
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    answer_.fd = fd;
    const bool withBody = request.method == "GET";

    if (reader_->TakeFreshPlay()) {
        opened_ = OpenMedia();
        endSeen_ = UINT64_MAX;
        if (!opened_)
            reader_->Close();
    }
    if (!opened_) {
        Begin("502 Bad Gateway", "Content-Length: 0\r\n", 0, 0, false);
        return;
    }
    ByteRange range;
    const bool ranged = ParseByteRange(request.range, &range);
    const std::uint64_t first = ranged ? range.first : 0;
    std::string fields = std::string("Accept-Ranges: bytes\r\nContent-Type: ") + kMediaType + "\r\n";

    if (size_ != UINT64_MAX) {
        std::string status;
        std::uint64_t end = 0;
        if (!KnownLengthAnswer(size_, ranged, range, isPlaylist_ ? kPlaylistType : kMediaType, &status, &fields,
                               &end)) {
            RefuseRange(size_);
            return;
        }
        if (!isPlaylist_ && !reader_->Seek(first)) {
            EndAnswer(true);
            return;
        }
        Begin(status, fields, first, end, withBody);
        return;
    }

    // Unknown length: from the start the whole media, as its server gave it.
    if (first == 0 && range.last == UINT64_MAX) {
        if (!reader_->Seek(0)) {
            EndAnswer(true);
            return;
        }
        Begin("200 OK", fields, 0, UINT64_MAX, withBody);
        return;
    }
    if (first >= endSeen_) {
        RefuseRange(endSeen_);
        return;
    }
    if (!reader_->Seek(first)) {
        EndAnswer(true);
        return;
    }
    // Whether the media reaches the range shows only by reading there.
    const std::uint64_t end = range.last == UINT64_MAX ? UINT64_MAX : range.last + 1;
    std::string start(std::size_t(std::min<std::uint64_t>(kChunkBytes, end - first)), '\0');
    const ssize_t got = reader_->Read(reinterpret_cast<unsigned char*>(&start[0]), start.size());
    if (got < 0) {
        EndAnswer(true);
        return;
    }
    if (got == 0) {
        RefuseRange(UINT64_MAX);
        return;
    }
    start.resize(std::size_t(got));
    fields += UnknownLengthRangeFields(first, range);
    Begin("206 Partial Content", fields, first, end, withBody, start);
}

void MediaRelay::Loop::RefuseRange(std::uint64_t end)
{
    std::string fields = "Content-Length: 0\r\n";
    if (end != UINT64_MAX)
        fields = "Content-Range: bytes */" + std::to_string(end) + "\r\n" + fields;
    Begin("416 Range Not Satisfiable", fields, 0, 0, false);
}

void MediaRelay::Loop::Begin(const std::string& status, const std::string& fields, std::uint64_t first,
                             std::uint64_t end, bool withBody, const std::string& start)
{
    answer_.out = "HTTP/1.1 " + status + "\r\n" + fields + "Connection: close\r\n\r\n";
    answer_.sent = 0;
    answer_.at = first;
    answer_.end = end;
    answer_.reading = false;
    if (withBody) {
        answer_.out += start;
        answer_.at += start.size();
        answer_.reading = answer_.at < end;
    }
}

void MediaRelay::Loop::Advance()
{
    if (answer_.fd < 0)
        return;
    if (answer_.sent == answer_.out.size()) {
        if (!answer_.reading) {
            EndAnswer(false);
            return;
        }
        if (!ReadMore())
            return;
    }
    while (answer_.sent < answer_.out.size()) {
        const ssize_t sent =
            send(answer_.fd, answer_.out.data() + answer_.sent, answer_.out.size() - answer_.sent, MSG_NOSIGNAL);
        if (sent > 0) {
            answer_.sent += std::size_t(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        // A paused player reads nothing for as long as it is paused.
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        EndAnswer(false);
        return;
    }
    if (!answer_.reading)
        EndAnswer(false);
}

bool MediaRelay::Loop::ReadMore()
{
    const std::size_t want = std::size_t(std::min<std::uint64_t>(kChunkBytes, answer_.end - answer_.at));
    answer_.sent = 0;
    if (isPlaylist_) {
        answer_.out = playlist_.substr(std::size_t(answer_.at), want);
        answer_.at += answer_.out.size();
        answer_.reading = answer_.at < answer_.end;
        return !answer_.out.empty();
    }
    answer_.out.resize(want);
    const ssize_t got = reader_->Read(reinterpret_cast<unsigned char*>(&answer_.out[0]), want);
    if (got == 0 && answer_.end == UINT64_MAX) {
        // The end of a media of unknown length.
        endSeen_ = answer_.at;
        EndAnswer(false);
        return false;
    }
    if (got <= 0) {
        // Cut short: libvlc sees a broken answer, never a complete one.
        EndAnswer(true);
        return false;
    }
    answer_.out.resize(std::size_t(got));
    answer_.at += std::uint64_t(got);
    answer_.reading = answer_.at < answer_.end;
    return true;
}

bool MediaRelay::Loop::OpenMedia()
{
    isPlaylist_ = false;
    playlist_.clear();
    if (!reader_->Open(&size_))
        return false;
    std::string text;
    const Kind kind = Sniff(*reader_, size_, &text);
    if (kind == Kind::Media)
        return true;
    if (kind == Kind::Failed)
        return false;
    std::string rewritten;
    if (!RewritePlaylist(text, reader_->EffectiveLocation(), &rewritten))
        return false;
    isPlaylist_ = true;
    playlist_ = std::move(rewritten);
    size_ = playlist_.size();
    return true;
}

bool MediaRelay::Loop::RewritePlaylist(const std::string& text, const std::string& base, std::string* out)
{
    std::size_t refused = 0;
    {
        const std::lock_guard<std::mutex> lock(tableMutex_);
        if (!rewriter_->Rewrite(text, base, out)) {
            LOG(WARNING) << "Stream player: a playlist of the media has a line longer than "
                         << HlsPlaylistRewriter::kMaxLineBytes << " bytes or grows too large; it is not played";
            return false;
        }
        refused = rewriter_->Refused();
    }
    if (refused > 0)
        LOG(WARNING) << "Stream player: " << refused
                     << " address(es) in a playlist of the media are not http or https, or cannot be resolved;"
                        " they are not opened";
    return true;
}

void MediaRelay::Loop::StartResource(int fd, const RelayRequest& request, const std::string& url)
{
    Reap(false);
    const std::lock_guard<std::mutex> lock(resourcesMutex_);
    if (ending_) {
        close(fd);
        return;
    }
    if (resources_.size() >= kMaxResourceAnswers) {
        LOG(WARNING) << "Stream player: more than " << kMaxResourceAnswers
                     << " resources of the playlist are asked for at once; the latest is refused";
        Refuse(fd, "503 Service Unavailable");
        return;
    }
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    Resource resource;
    resource.fd = fd;
    resource.reader = std::make_shared<HttpMediaReader>(url, reader_->CaFile(), nullptr);
    resource.done = std::make_shared<std::atomic<bool>>(false);
    resource.broken = std::make_shared<std::atomic<bool>>(false);
    resource.thread =
        std::thread([this, fd, request, reader = resource.reader, done = resource.done, broken = resource.broken] {
            ServeResource(fd, request, *reader, broken.get());
            reader->Close();
            *done = true;
            const char byte = 1;
            while (write(reap_[1], &byte, 1) < 0 && errno == EINTR) {
            }
        });
    resources_.push_back(std::move(resource));
}

void MediaRelay::Loop::ServeResource(int fd, const RelayRequest& request, HttpMediaReader& reader,
                                     std::atomic<bool>* broken)
{
    const auto refuse = [this, fd](const char* status, const std::string& fields) {
        const std::string text = std::string("HTTP/1.1 ") + status + "\r\n" + fields + "Connection: close\r\n\r\n";
        SendAll(fd, text.data(), text.size());
        shutdown(fd, SHUT_WR);
    };
    const auto cut = [broken] { *broken = true; };
    std::uint64_t size = UINT64_MAX;
    if (!reader.Open(&size)) {
        // libvlc would end the media without a word (it takes a segment it cannot
        // have for the end): the play fails instead, unless libvlc itself let go.
        if (!reader.Interrupted())
            reader_->FailPlay("a part of it named by its playlist could not be opened");
        refuse("502 Bad Gateway", "Content-Length: 0\r\n");
        return;
    }
    std::string playlist;
    const Kind kind = Sniff(reader, size, &playlist);
    if (kind == Kind::Failed) {
        refuse("502 Bad Gateway", "Content-Length: 0\r\n");
        return;
    }
    const bool isPlaylist = kind == Kind::Playlist;
    if (isPlaylist) {
        std::string rewritten;
        if (!RewritePlaylist(playlist, reader.EffectiveLocation(), &rewritten)) {
            refuse("502 Bad Gateway", "Content-Length: 0\r\n");
            return;
        }
        playlist = std::move(rewritten);
        size = playlist.size();
    }
    const bool withBody = request.method == "GET";
    ByteRange range;
    const bool ranged = ParseByteRange(request.range, &range);
    const std::uint64_t first = ranged ? range.first : 0;
    std::string status;
    std::string fields;
    std::uint64_t end = UINT64_MAX;
    std::string start;
    if (size != UINT64_MAX) {
        if (!KnownLengthAnswer(size, ranged, range, isPlaylist ? kPlaylistType : kMediaType, &status, &fields, &end)) {
            refuse(status.c_str(), fields);
            return;
        }
        if (!isPlaylist && !reader.Seek(first)) {
            cut();
            return;
        }
    } else {
        fields = std::string("Accept-Ranges: bytes\r\nContent-Type: ") + kMediaType + "\r\n";
        status = "200 OK";
        if (first > 0 || range.last != UINT64_MAX) {
            // As for the media itself: whether the range is there shows only by reading.
            if (!reader.Seek(first)) {
                cut();
                return;
            }
            end = range.last == UINT64_MAX ? UINT64_MAX : range.last + 1;
            start.resize(std::size_t(std::min<std::uint64_t>(kChunkBytes, end - first)));
            const ssize_t got = reader.Read(reinterpret_cast<unsigned char*>(&start[0]), start.size());
            if (got < 0) {
                cut();
                return;
            }
            if (got == 0) {
                refuse("416 Range Not Satisfiable", "Content-Length: 0\r\n");
                return;
            }
            start.resize(std::size_t(got));
            status = "206 Partial Content";
            fields += UnknownLengthRangeFields(first, range);
        }
    }
    std::string head = "HTTP/1.1 " + status + "\r\n" + fields + "Connection: close\r\n\r\n";
    if (!withBody) {
        SendAll(fd, head.data(), head.size());
        shutdown(fd, SHUT_WR);
        return;
    }
    head += start;
    if (!SendAll(fd, head.data(), head.size())) {
        cut();
        return;
    }
    std::uint64_t at = first + start.size();
    std::string chunk;
    while (at < end) {
        const std::size_t want = std::size_t(std::min<std::uint64_t>(kChunkBytes, end - at));
        if (isPlaylist) {
            chunk = playlist.substr(std::size_t(at), want);
        } else {
            chunk.resize(want);
            const ssize_t got = reader.Read(reinterpret_cast<unsigned char*>(&chunk[0]), want);
            if (got == 0 && end == UINT64_MAX)
                break;  // the end of a resource of unknown length
            if (got <= 0) {
                cut();  // libvlc sees a broken answer, never a complete one
                return;
            }
            chunk.resize(std::size_t(got));
        }
        if (chunk.empty() || !SendAll(fd, chunk.data(), chunk.size())) {
            cut();
            return;
        }
        at += chunk.size();
    }
    shutdown(fd, SHUT_WR);
}

bool MediaRelay::Loop::SendAll(int fd, const char* data, std::size_t length)
{
    std::size_t sent = 0;
    while (sent < length) {
        const ssize_t n = send(fd, data + sent, length - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A paused player reads nothing for as long as it is paused.
            pollfd waits[2] = {{fd, POLLOUT, 0}, {wake_[0], POLLIN, 0}};
            if (poll(waits, 2, -1) < 0 && errno != EINTR)
                return false;
            if (waits[1].revents || ending_)
                return false;
            if (waits[0].revents & (POLLERR | POLLHUP | POLLNVAL))
                return false;
            continue;
        }
        return false;
    }
    return true;
}

void MediaRelay::Loop::Reap(bool all)
{
    if (all) {
        // The threads that wait to send give up once the relay ends.
        ending_ = true;
        const char byte = 1;
        while (write(wake_[1], &byte, 1) < 0 && errno == EINTR) {
        }
    }
    std::vector<Resource> done;
    {
        const std::lock_guard<std::mutex> lock(resourcesMutex_);
        for (auto it = resources_.begin(); it != resources_.end();) {
            if (all)
                it->reader->Interrupt();
            if (all || *it->done) {
                done.push_back(std::move(*it));
                it = resources_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (Resource& resource : done) {
        resource.thread.join();
        if (*resource.broken)
            Reset(resource.fd);
        close(resource.fd);
    }
}

void MediaRelay::Loop::EndAnswer(bool broken)
{
    if (broken)
        Reset(answer_.fd);
    close(answer_.fd);
    answer_ = Answer();
    // A stopped play lets go of its transfer, as libvlc's close did.
    if (reader_->Interrupted())
        reader_->Close();
}

MediaRelay::MediaRelay(std::shared_ptr<HttpMediaReader> reader) : loop_(std::make_shared<Loop>(std::move(reader)))
{
}

MediaRelay::~MediaRelay()
{
    loop_->End();
    if (thread_.joinable())
        HandOver(std::move(thread_), ended_);
}

bool MediaRelay::Start()
{
    if (!loop_->Listen(&location_))
        return false;
    ended_ = std::make_shared<std::atomic<bool>>(false);
    thread_ = std::thread([loop = loop_, ended = ended_]() mutable {
        loop->Run();
        loop.reset();
        *ended = true;
    });
    return true;
}

void MediaRelay::JoinEnded()
{
    std::vector<EndingThread> threads;
    {
        EndingThreads& endings = Endings();
        const std::lock_guard<std::mutex> lock(endings.mutex);
        threads.swap(endings.threads);
    }
    for (EndingThread& ending : threads)
        ending.thread.join();
}

}  // namespace playback
