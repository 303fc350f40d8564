#pragma once

#include "ContentRange.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include <sys/types.h>

typedef void CURL;
typedef void CURLM;
struct libvlc_instance_t;
struct libvlc_media_t;

namespace playback {

// Reads an http or https media for libvlc, so that libvlc never asks a server
// itself: its http modules follow a redirect to any scheme they have an access
// module for (file, smb, ...), and they ask again on their own for a position or
// after a dropped connection. Each open of the media is one request that follows at
// most kMaxRedirects redirects, each to http or https only; a seek is a range
// request on the address that answered, without redirects. A server that ignores
// the range answers from the start, and the bytes before the position are dropped,
// so such a media still plays, and seeks, only slower.
//
// The relay that hands the bytes to libvlc (MediaRelay.h) calls Open, Read, Seek
// and Close on its thread, or libvlc on its input thread when its requests would
// go to a proxy (one at a time); Interrupt and Arm come from the player's
// thread. A read waits for the network in short slices and gives up when Interrupt
// is called, another play is armed or no byte has come for kStallMs; a failure after the open is reported
// through the failure callback (once per open, never after Interrupt, and only
// while the play it belongs to is the current one), a failed open through libvlc.
//
// A ranged answer is taken for the bytes its Content-Range names: one that starts
// before the position asked for is read on to it, one that starts after it, ends
// before it or names no range is a failure, and so is one that contradicts itself
// (a Content-Length that is not the range's size, a length that is not the one
// known, more bytes than the range). A server may answer with fewer bytes than
// asked for: when its answer has ended at its last byte short of the media's
// length, or, the length unknown, at a last byte other than the largest (which
// names no end), the rest is asked for from the next byte on. The media ends only
// at its length, at a 416 for a range past its end, or when a 200 without a length
// (or a 206 that runs to an unknown end) ends; kMaxEmptyAnswers answers in a row
// that bring nothing are a failure. The body of a redirect is no byte of the
// media: it does not hold off the stall clock. Nothing ever waits for a host name
// to be resolved when the transfer is dropped.
class HttpMediaReader {
public:
    static constexpr long kMaxRedirects = 5;
    // How long a request may wait for a connection, and a transfer for its next byte.
    static constexpr int kConnectTimeoutMs = 15000;
    static constexpr int kStallMs = 15000;
    // A seek this far past what has arrived reads on and drops the bytes between.
    static constexpr std::uint64_t kSkipAheadBytes = 1024 * 1024;
    // What is kept of the bytes already read, so that a seek back into them (the
    // demuxers probe the start, then go back) asks nothing.
    static constexpr std::uint64_t kKeptBehindBytes = 1024 * 1024;
    // Ranged answers in a row that end well without a byte of what was asked.
    static constexpr int kMaxEmptyAnswers = 3;

    // An https server is trusted when the system's certificate authorities vouch
    // for it, or those of the PEM file caFile (when not empty), as for the client's
    // Qt requests. onFailure gets the number of the play that failed (what Arm
    // returned).
    HttpMediaReader(std::string location, std::string caFile, std::function<void(std::uint64_t play)> onFailure);
    ~HttpMediaReader();
    HttpMediaReader(const HttpMediaReader&) = delete;
    HttpMediaReader& operator=(const HttpMediaReader&) = delete;

    // The first request, until its first byte or its end. False for a refused or
    // failed request (the failure is logged). size: the length, UINT64_MAX unknown.
    bool Open(std::uint64_t* size);
    // Bytes read into buffer, 0 at the end, -1 on a failure.
    ssize_t Read(unsigned char* buffer, std::size_t length);
    bool Seek(std::uint64_t offset);
    void Close();

    // Makes a waiting Open or Read return at once, and every later one fail, until
    // Arm. Any thread.
    void Interrupt();
    // Lets the next open read again; call it before each play. The play's number,
    // unique in the process: a failure of any other play is not reported as its own.
    std::uint64_t Arm();
    bool Interrupted() const { return interrupted_; }
    // True while a read has waited longer than a flowing transfer ever makes it
    // wait for the next byte: its server stalls (or is slow to answer the open).
    // Any thread.
    bool WaitsOnAStall() const;
    // True once after the reader was made and after each Arm: the first request of
    // a play opens the media anew, the later ones seek.
    bool TakeFreshPlay() { return freshPlay_.exchange(false); }
    // The address that answered the last open, after its redirects: what relative
    // addresses in the media resolve against. Read it on the thread that opened.
    const std::string& EffectiveLocation() const { return resolved_; }
    const std::string& CaFile() const { return caFile_; }
    // Fails the current play as a failed read does (logged, reported once), for a
    // part of the media that another reader could not open: a segment of a playlist.
    void FailPlay(const std::string& what);

private:
    using Clock = std::chrono::steady_clock;

    static std::size_t OnWrite(char* data, std::size_t size, std::size_t count, void* reader);
    std::size_t Write(const char* data, std::size_t length);
    // Starts a request for the bytes from `from` on: the location as given with its
    // redirects followed (the open), or the address that answered it.
    bool Start(std::uint64_t from, bool followRedirects);
    void Drop();
    std::uint64_t WindowEnd() const;
    // Drives the transfer until bytes past offset_ are waiting, it has ended, it
    // stalled or the reader was interrupted.
    void Pump();
    // The Content-Range of the answer; false when it has none that can be read.
    bool AnswerRange(ContentRange* range) const;
    // Takes the answer's status and range before its first byte; false when the
    // transfer must end (refused_, misplaced_ or contradicted_ says why).
    bool CheckAnswer();
    // The transfer ended well short of the media's end: the rest is to be asked for.
    bool EndedShort() const;
    // The transfer ended well (its status included); false when it failed.
    bool EndedWell() const;
    void Fail(const char* what);
    // Interrupted, or the open was for a play that another has replaced since: the
    // transfer serves nobody.
    bool Dismissed() const { return interrupted_ || play_ != openedPlay_; }
    std::string LogSafe() const;

    const std::string location_;
    const std::string caFile_;
    const std::function<void(std::uint64_t play)> onFailure_;

    std::mutex mutex_;  // the input thread's calls against each other
    CURLM* multi_ = nullptr;
    CURL* easy_ = nullptr;
    std::atomic<bool> interrupted_{false};
    std::atomic<bool> freshPlay_{true};
    std::atomic<std::uint64_t> play_{0};  // the current play's number (Arm)
    // When the waiting read began waiting for bytes (steady clock); 0 while none waits.
    std::atomic<Clock::rep> waitingSince_{0};
    std::uint64_t openedPlay_ = 0;  // the play the last open was for

    std::string resolved_;  // the address that answered the open
    std::uint64_t size_ = UINT64_MAX;
    std::uint64_t offset_ = 0;  // where the next read starts, within the window
    // The media's bytes from windowStart_ on as received: some already read, the
    // rest waiting; the transfer's next byte follows them.
    std::string window_;
    std::uint64_t windowStart_ = 0;
    std::uint64_t skip_ = 0;       // bytes of the transfer still to drop before it reaches the window
    std::uint64_t askedFrom_ = 0;  // the range the transfer asked for
    bool statusChecked_ = false;
    bool refused_ = false;       // the answer was no media (a status that is not 2xx)
    bool misplaced_ = false;     // a ranged answer that cannot hold the bytes asked for
    bool contradicted_ = false;  // a ranged answer whose fields or body contradict each other
    bool answerRanged_ = false;  // the answer is a 206 of answerRange_
    ContentRange answerRange_;
    std::uint64_t answerNext_ = 0;  // the media's byte that the transfer's next byte is
    int emptyAnswers_ = 0;          // ranged answers in a row that ended well without a new byte
    bool ended_ = false;
    int result_ = 0;  // libcurl's code of the ended transfer
    bool stalled_ = false;
    bool restart_ = false;  // the next read asks anew from offset_
    bool retried_ = false;  // a dropped transfer was asked again since the last byte
    bool failed_ = false;
    Clock::time_point lastByte_;
};

// A libvlc media that reads the location through a reader of its own and the relay
// that hands its bytes to libvlc, which live as long as the media. reader receives
// the reader (valid while the media is held).
libvlc_media_t* NewHttpMedia(libvlc_instance_t* vlc, const std::string& location, const std::string& caFile,
                             std::function<void(std::uint64_t play)> onFailure, HttpMediaReader** reader);

}  // namespace playback
