#include "HttpMediaReader.h"

#include "LogText.h"
#include "MediaRelay.h"
#include "StreamLocation.h"

#include <QString>

#include <curl/curl.h>
#include <glog/logging.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <vlc/vlc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

namespace playback {

namespace {

// How long one wait for the network lasts before the reader looks at Interrupt
// and the stall clock again (Interrupt also wakes it at once).
constexpr int kSliceMs = 100;

// How recent a transfer's last byte must be for a seek ahead to read on in it, and
// how long a read may wait before the transfer counts as stalled for a seek.
constexpr int kFlowingMs = 1000;

// How much one read of the socket may bring (libcurl's default is 16 KiB).
constexpr long kReceiveBufferBytes = 256 * 1024;

void InitCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// libvlc's own calls of the reader, for a media read through its callbacks.
int OnOpen(void* opaque, void** data, std::uint64_t* size)
{
    *data = opaque;
    auto* reader = static_cast<HttpMediaReader*>(opaque);
    if (!reader->Open(size))
        return -1;
    // Read through these callbacks, the segments of a playlist would be libvlc's
    // own to open, past the reader: an HLS recording plays only through the relay.
    if (StartsAsPlaylist(*reader)) {
        LOG(WARNING) << "Stream player: an HLS recording cannot be played while libvlc would use a proxy";
        reader->Close();
        return -1;
    }
    return 0;
}

ssize_t OnRead(void* opaque, unsigned char* buffer, std::size_t length)
{
    return static_cast<HttpMediaReader*>(opaque)->Read(buffer, length);
}

int OnSeek(void* opaque, std::uint64_t offset)
{
    return static_cast<HttpMediaReader*>(opaque)->Seek(offset) ? 0 : -1;
}

void OnClose(void* opaque)
{
    static_cast<HttpMediaReader*>(opaque)->Close();
}

// An executable file of that name in a folder of PATH, found as posix_spawnp
// finds it (an unset PATH searches /bin and /usr/bin; an empty entry is the
// current folder).
bool ExecutableOnPath(const char* name)
{
    const char* path = std::getenv("PATH");
    const std::string folders = path ? path : "/bin:/usr/bin";
    std::size_t from = 0;
    for (;;) {
        const std::size_t end = folders.find(':', from);
        std::string folder = folders.substr(from, end == std::string::npos ? std::string::npos : end - from);
        if (folder.empty())
            folder = ".";
        const std::string file = folder + "/" + name;
        struct stat info {};
        if (::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(file.c_str(), X_OK) == 0)
            return true;
        if (end == std::string::npos)
            return false;
        from = end + 1;
    }
}

// libvlc's http access takes no option that keeps a media off the proxy: for every
// http address, loopback too, it asks libproxy's helper program ("proxy" on PATH,
// which follows the desktop's proxy settings) and, without the helper, takes
// http_proxy; no proxy can reach our relay. When either could send libvlc to a
// proxy, libvlc reads the reader through its callbacks instead, which it buffers
// only briefly (a later first frame, no other change). The helper is not asked
// here (it may look for a proxy script on the network): its presence is enough.
bool LibvlcMayUseAProxy()
{
    const char* proxy = std::getenv("http_proxy");
    return (proxy && *proxy) || ExecutableOnPath("proxy");
}

// The plays of every reader are numbered from one counter, so that a number never
// names a play of another reader.
std::atomic<std::uint64_t> lastPlay{0};

// Adds the certificate authorities of the CA file (the callback's data) to those
// libcurl loaded from the system's store for the connection.
CURLcode AddCaFile(CURL*, void* context, void* caFile)
{
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(context));
    const char* file = static_cast<const std::string*>(caFile)->c_str();
    if (!store || X509_STORE_load_file(store, file) != 1)
        LOG(WARNING) << "Stream player: the CA file " << common::EscapedForLog(file)
                     << " holds no certificate that could be read; only the system's authorities are trusted";
    return CURLE_OK;
}

// The reader with the relay that hands its bytes to libvlc.
struct RelayedMedia {
    RelayedMedia(std::string location, std::string caFile, std::function<void(std::uint64_t)> onFailure)
        : reader(std::make_shared<HttpMediaReader>(std::move(location), std::move(caFile), std::move(onFailure))),
          relay(reader)
    {
    }
    std::shared_ptr<HttpMediaReader> reader;  // shared with the relay's thread, which may end later
    MediaRelay relay;
};

// libvlc frees a media when its last holder releases it, after any input that read
// it has ended.
void OnMediaFreed(const libvlc_event_t*, void* opaque)
{
    delete static_cast<RelayedMedia*>(opaque);
}

}  // namespace

HttpMediaReader::HttpMediaReader(std::string location, std::string caFile,
                                 std::function<void(std::uint64_t play)> onFailure)
    : location_(std::move(location)),
      caFile_(std::move(caFile)),
      onFailure_(std::move(onFailure))
{
    InitCurlOnce();
    multi_ = curl_multi_init();
}

HttpMediaReader::~HttpMediaReader()
{
    Drop();
    if (multi_)
        curl_multi_cleanup(multi_);
}

void HttpMediaReader::Interrupt()
{
    interrupted_ = true;
    if (multi_)
        curl_multi_wakeup(multi_);
}

std::uint64_t HttpMediaReader::Arm()
{
    const std::uint64_t play = ++lastPlay;
    play_ = play;
    interrupted_ = false;
    freshPlay_ = true;
    return play;
}

bool HttpMediaReader::WaitsOnAStall() const
{
    const Clock::rep since = waitingSince_;
    return since != 0 &&
           Clock::now() - Clock::time_point(Clock::duration(since)) > std::chrono::milliseconds(kFlowingMs);
}

bool HttpMediaReader::Open(std::uint64_t* size)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    Drop();
    window_.clear();
    windowStart_ = 0;
    offset_ = 0;
    resolved_.clear();
    size_ = UINT64_MAX;
    restart_ = false;
    retried_ = false;
    failed_ = false;
    emptyAnswers_ = 0;
    openedPlay_ = play_;
    if (!multi_ || interrupted_ || !Start(0, true))
        return false;
    Pump();
    if (Dismissed())
        return false;
    // Bytes of the media have come: whatever follows them is the reads' to meet.
    if (window_.empty()) {
        if (stalled_) {
            LOG(WARNING) << "Stream player: no answer within " << kStallMs << " ms from " << LogSafe();
            return false;
        }
        if (!EndedWell()) {
            long status = 0;
            curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
            // libcurl's text names the refused scheme or the failure, never the address.
            LOG(WARNING) << "Stream player: " << LogSafe()
                         << " could not be opened: " << curl_easy_strerror(CURLcode(result_)) << " (HTTP status "
                         << status << ")";
            return false;
        }
    }
    char* effective = nullptr;
    if (curl_easy_getinfo(easy_, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
        resolved_ = effective;
    else
        resolved_ = location_;
    // A 206 says the media's length in its Content-Range; its Content-Length is
    // only that of its part.
    curl_off_t length = -1;
    if (answerRanged_)
        size_ = answerRange_.total;
    else if (curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0)
        size_ = std::uint64_t(length);
    *size = size_;
    return true;
}

ssize_t HttpMediaReader::Read(unsigned char* buffer, std::size_t length)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    for (;;) {
        if (Dismissed() || failed_)
            return -1;
        if (restart_) {
            restart_ = false;
            if (!Start(WindowEnd(), false)) {
                Fail("could not be asked again");
                return -1;
            }
        }
        if (WindowEnd() == offset_)
            Pump();
        if (WindowEnd() > offset_) {
            const std::size_t at = std::size_t(offset_ - windowStart_);
            const std::size_t n = std::min(window_.size() - at, length);
            std::memcpy(buffer, window_.data() + at, n);
            offset_ += n;
            retried_ = false;
            // Keep what was read last, for the demuxers' short seeks back.
            if (offset_ - windowStart_ > 2 * kKeptBehindBytes) {
                const std::size_t dropped = std::size_t(offset_ - windowStart_ - kKeptBehindBytes);
                window_.erase(0, dropped);
                windowStart_ += dropped;
            }
            return ssize_t(n);
        }
        if (Dismissed())
            return -1;
        if (stalled_) {
            Fail("stalled");
            return -1;
        }
        if (!ended_)
            continue;
        if (EndedShort()) {
            // A server may send fewer bytes than asked for: the rest is asked for
            // from the next byte, as a seek asks. One that sends nothing, again and
            // again, would keep the read going for ever.
            if (answerNext_ > askedFrom_) {
                emptyAnswers_ = 0;
            } else if (++emptyAnswers_ >= kMaxEmptyAnswers) {
                Fail("answered again and again without a byte of the range asked for");
                return -1;
            }
            restart_ = true;
            continue;
        }
        if (EndedWell())
            return 0;
        long status = 0;
        curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
        if (status == 416)  // asked from past the end
            return 0;
        if (misplaced_) {
            Fail("answered with other bytes than the range asked for");
            return -1;
        }
        if (contradicted_) {
            Fail("answered with a range that contradicts its own fields or the length");
            return -1;
        }
        // A transfer of the media that broke off mid-file (a server's idle time-out
        // while paused, for one) is asked again once from where it stopped; an
        // answer that is no media is not.
        const bool media = !refused_ && status >= 200 && status < 300;
        if (media && !retried_ && (size_ == UINT64_MAX || offset_ < size_)) {
            LOG(INFO) << "Stream player: the transfer of " << LogSafe() << " broke off at byte " << offset_ << " ("
                      << curl_easy_strerror(CURLcode(result_)) << "); asking again from there";
            retried_ = true;
            restart_ = true;
            continue;
        }
        if (!media) {
            const std::string what = "answered with HTTP status " + std::to_string(status);
            Fail(what.c_str());
            return -1;
        }
        Fail(curl_easy_strerror(CURLcode(result_)));
        return -1;
    }
}

bool HttpMediaReader::Seek(std::uint64_t offset)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (Dismissed() || failed_)
        return false;
    const std::uint64_t end = WindowEnd();
    if (offset >= windowStart_ && offset <= end && !restart_) {
        offset_ = offset;
        return true;
    }
    // Reading on to a position ahead is quicker than asking anew, but only from a
    // transfer that brings bytes: one whose last byte is long past may be stalled.
    const bool flowing = Clock::now() - lastByte_ < std::chrono::milliseconds(kFlowingMs);
    if (offset > end && !restart_ && easy_ && !ended_ && flowing && offset - end <= kSkipAheadBytes) {
        skip_ += offset - end;
    } else {
        restart_ = true;
        retried_ = false;
    }
    window_.clear();
    windowStart_ = offset;
    offset_ = offset;
    return true;
}

void HttpMediaReader::Close()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    Drop();
    window_.clear();
}

bool HttpMediaReader::Start(std::uint64_t from, bool followRedirects)
{
    Drop();
    easy_ = curl_easy_init();
    if (!easy_)
        return false;
    CURLcode rc = CURLE_OK;
    const auto set = [&rc, this](CURLoption option, auto value) {
        if (rc == CURLE_OK)
            rc = curl_easy_setopt(easy_, option, value);
    };
    const std::string range = std::to_string(from) + "-";
    set(CURLOPT_URL, followRedirects ? location_.c_str() : resolved_.c_str());
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set(CURLOPT_FOLLOWLOCATION, followRedirects ? 1L : 0L);
    set(CURLOPT_MAXREDIRS, kMaxRedirects);
    set(CURLOPT_NOSIGNAL, 1L);
    // Dropping a transfer that still resolves its host leaves the resolver's thread
    // to end by itself instead of waiting for it (the player's thread drops them).
    set(CURLOPT_QUICK_EXIT, 1L);
    set(CURLOPT_FAILONERROR, 1L);
    set(CURLOPT_CONNECTTIMEOUT_MS, long(kConnectTimeoutMs));
    set(CURLOPT_TCP_KEEPALIVE, 1L);
    // Large reads: each pass over the socket brings what it holds, up to this.
    set(CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    // libcurl's own store of the system's authorities stays (CURLOPT_CAINFO would
    // replace it); the file's are added to each connection's, which is therefore
    // not shared between connections.
    if (!caFile_.empty()) {
        set(CURLOPT_CA_CACHE_TIMEOUT, 0L);
        set(CURLOPT_SSL_CTX_FUNCTION, &AddCaFile);
        set(CURLOPT_SSL_CTX_DATA, &caFile_);
    }
    if (from > 0)
        set(CURLOPT_RANGE, range.c_str());
    set(CURLOPT_WRITEFUNCTION, &HttpMediaReader::OnWrite);
    set(CURLOPT_WRITEDATA, this);
    if (rc != CURLE_OK || curl_multi_add_handle(multi_, easy_) != CURLM_OK) {
        curl_easy_cleanup(easy_);
        easy_ = nullptr;
        return false;
    }
    askedFrom_ = from;
    skip_ = 0;
    statusChecked_ = false;
    refused_ = false;
    misplaced_ = false;
    contradicted_ = false;
    answerRanged_ = false;
    answerNext_ = 0;
    ended_ = false;
    stalled_ = false;
    result_ = CURLE_OK;
    lastByte_ = Clock::now();
    return true;
}

void HttpMediaReader::Drop()
{
    if (easy_) {
        curl_multi_remove_handle(multi_, easy_);
        curl_easy_cleanup(easy_);
        easy_ = nullptr;
    }
    ended_ = true;
}

std::uint64_t HttpMediaReader::WindowEnd() const
{
    return windowStart_ + window_.size();
}

void HttpMediaReader::Pump()
{
    stalled_ = false;
    // The stall clock runs only while someone waits for bytes (not while paused).
    lastByte_ = Clock::now();
    waitingSince_ = lastByte_.time_since_epoch().count();
    // A play armed since the open also ends the wait, should the interrupt before
    // it have come between two looks.
    while (easy_ && !ended_ && !Dismissed() && WindowEnd() == offset_) {
        int running = 0;
        curl_multi_perform(multi_, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy_) {
                ended_ = true;
                result_ = message->data.result;
                // An answer without a body is taken for what its head says, too.
                if (result_ == CURLE_OK && !statusChecked_) {
                    statusChecked_ = true;
                    CheckAnswer();
                }
            }
        }
        if (ended_ || WindowEnd() > offset_)
            break;
        if (Clock::now() - lastByte_ > std::chrono::milliseconds(kStallMs)) {
            stalled_ = true;
            break;
        }
        curl_multi_poll(multi_, nullptr, 0, kSliceMs, nullptr);
    }
    waitingSince_ = 0;
}

std::size_t HttpMediaReader::OnWrite(char* data, std::size_t size, std::size_t count, void* reader)
{
    return static_cast<HttpMediaReader*>(reader)->Write(data, size * count);
}

std::size_t HttpMediaReader::Write(const char* data, std::size_t length)
{
    if (!statusChecked_) {
        long status = 0;
        curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
        // The body of a redirect that is being followed, or of a 3xx that is not:
        // it is no byte of the media, so it does not hold off the stall clock.
        if (status >= 300 && status < 400 && askedFrom_ == 0 && resolved_.empty())
            return length;
        statusChecked_ = true;
        if (!CheckAnswer())
            return 0;  // ends the transfer (a write error)
    }
    lastByte_ = Clock::now();
    answerNext_ += length;
    if (answerRanged_ && answerNext_ > answerRange_.last + 1) {
        contradicted_ = true;  // more bytes than the range it names
        return 0;
    }
    if (skip_ >= length) {
        skip_ -= length;
        return length;
    }
    window_.append(data + skip_, length - std::size_t(skip_));
    skip_ = 0;
    return length;
}

bool HttpMediaReader::CheckAnswer()
{
    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status >= 300) {
        refused_ = true;
        return false;
    }
    // A server that ignores the range answers 200 with the whole file.
    if (status != 206) {
        skip_ += askedFrom_;
        return true;
    }
    // A ranged answer holds what its Content-Range says, which may start before the
    // position asked for, never after it, and must reach it.
    ContentRange range;
    if (!AnswerRange(&range)) {
        misplaced_ = true;
        return false;
    }
    curl_off_t length = -1;
    curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if ((length >= 0 && std::uint64_t(length) != range.Size()) ||
        (size_ != UINT64_MAX && range.total != UINT64_MAX && range.total != size_)) {
        contradicted_ = true;
        return false;
    }
    if (range.first > askedFrom_ || range.last < askedFrom_) {
        misplaced_ = true;
        return false;
    }
    answerRanged_ = true;
    answerRange_ = range;
    answerNext_ = range.first;
    skip_ += askedFrom_ - range.first;
    return true;
}

bool HttpMediaReader::AnswerRange(ContentRange* range) const
{
    curl_header* header = nullptr;
    if (curl_easy_header(easy_, "Content-Range", 0, CURLH_HEADER, -1, &header) != CURLHE_OK || !header->value)
        return false;
    return ParseContentRange(header->value, range);
}

bool HttpMediaReader::EndedShort() const
{
    if (!answerRanged_ || !EndedWell())
        return false;
    const std::uint64_t length = size_ != UINT64_MAX ? size_ : answerRange_.total;
    if (length != UINT64_MAX)
        return WindowEnd() < length;
    // Of unknown length, the media goes on past an answer that brought all it named;
    // one that runs to the largest last byte names no end, and ends where the media does.
    return answerNext_ == answerRange_.last + 1;
}

bool HttpMediaReader::EndedWell() const
{
    if (result_ != CURLE_OK || refused_ || misplaced_ || contradicted_)
        return false;
    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    return status >= 200 && status < 300;
}

void HttpMediaReader::Fail(const char* what)
{
    if (failed_ || interrupted_)
        return;
    failed_ = true;
    LOG(WARNING) << "Stream player: reading " << LogSafe() << " failed at byte " << offset_ << ": " << what;
    // A read that had not yet seen its play being stopped and a new one armed
    // fails its own play, which is no longer the current one.
    if (onFailure_ && openedPlay_ == play_)
        onFailure_(openedPlay_);
}

void HttpMediaReader::FailPlay(const std::string& what)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    Fail(what.c_str());
}

std::string HttpMediaReader::LogSafe() const
{
    return LogSafeLocation(QString::fromStdString(location_));
}

libvlc_media_t* NewHttpMedia(libvlc_instance_t* vlc, const std::string& location, const std::string& caFile,
                             std::function<void(std::uint64_t play)> onFailure, HttpMediaReader** reader)
{
    auto owned = std::make_unique<RelayedMedia>(location, caFile, std::move(onFailure));
    libvlc_media_t* media = nullptr;
    if (LibvlcMayUseAProxy()) {
        media = libvlc_media_new_callbacks(vlc, OnOpen, OnRead, OnSeek, OnClose, owned->reader.get());
    } else {
        if (!owned->relay.Start())
            return nullptr;
        media = libvlc_media_new_location(vlc, owned->relay.Location().c_str());
    }
    if (!media)
        return nullptr;
    if (libvlc_event_attach(libvlc_media_event_manager(media), libvlc_MediaFreed, OnMediaFreed, owned.get()) != 0) {
        // Without the event the reader would outlive nothing: keep it for the process.
        LOG(WARNING) << "Stream player: libvlc did not take the media's freed event";
    }
    *reader = owned->reader.get();
    owned.release();
    return media;
}

}  // namespace playback
