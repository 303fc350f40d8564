#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace playback {

class HttpMediaReader;

// Hands the bytes of an HttpMediaReader to libvlc's own http access over a
// loopback socket, so that libvlc reads them as it reads any network media (with
// the media's network caching; libvlc gives media read through its callbacks a
// fixed short caching, too short for its multi-threaded decoder to bring out a
// first picture before playback starts). libvlc only ever reaches this relay: each
// request is answered from the reader, a range request by a seek of the reader,
// and nothing is ever redirected. The address carries a random name.
//
// The port is open to every local process, so one thread watches the listener,
// the connection being answered and a few connections whose request head is still
// coming, each with a deadline and a size limit. Only a complete GET or HEAD for
// the media's name takes over from the answer before it (libvlc seeks by asking
// again); anything else is answered on its own (404 for another name, 405 for
// another method, 400 for a malformed head, 431 for an oversized one) or dropped
// when its deadline passes, and the current answer goes on. The first request
// after the reader was armed opens it (one request to the server); later ones
// seek it. A failed open is answered 502, a read that fails mid-answer resets the
// connection.
//
// Media of unknown length (a chunked answer) is answered 200 without a length
// when asked from its start; from a later byte, 206 with "Content-Range: bytes
// <first>-18446744073709551614/*" (the largest last byte: to the end, length
// unknown, which is how libvlc's http access asks a range to carry on after a
// broken connection), or 416 once the media is known to end before it.
//
// An HLS recording (a media whose text starts with "#EXTM3U") would send libvlc to
// its segments by itself: relative to the relay's address, where they are not, or
// to any absolute address, past the reader. So a playlist is read whole (bounded),
// rewritten (HlsPlaylistRewriter.h: every URI becomes a relay address
// /<name>/<number>/<file>, or one that is refused) and served with its length. Each
// request for such an address is answered on a thread of its own with a reader of
// its own for the URL (the same rules: http(s) only, redirects checked), a playlist
// again rewritten, at most kMaxResourceAnswers at once: libvlc's HLS reads more than
// one connection at a time. A resource that cannot be opened is answered 502 and
// fails the play (libvlc would end the media there without a word); one whose read
// fails mid-answer resets the connection, as for the media.
class MediaRelay {
public:
    // The relay's thread shares the reader: it may still be in a call of the reader
    // when the relay is destroyed.
    explicit MediaRelay(std::shared_ptr<HttpMediaReader> reader);
    // Interrupts the reader, tells the thread to end and returns at once: the
    // thread lets go of the sockets and its share of the reader when it ends, and is
    // joined by a later relay or by JoinEnded.
    ~MediaRelay();
    MediaRelay(const MediaRelay&) = delete;
    MediaRelay& operator=(const MediaRelay&) = delete;

    // Listens on 127.0.0.1 and starts serving. False when no socket could be made.
    bool Start();
    // The address libvlc is given: http://127.0.0.1:<port>/<random name>.
    const std::string& Location() const { return location_; }

    // Waits for the threads of every destroyed relay to end. Called when the
    // player is torn down, so that no relay thread runs while the process exits.
    static void JoinEnded();

private:
    class Loop;
    std::shared_ptr<Loop> loop_;
    std::string location_;
    std::shared_ptr<std::atomic<bool>> ended_;  // set by the thread as it ends
    std::thread thread_;
};

// True when the media of an opened reader is an HLS playlist, by its first bytes;
// the reader is left at the start. libvlc must never read a playlist but through
// the relay: it would open whatever the playlist names by itself.
bool StartsAsPlaylist(HttpMediaReader& reader);

}  // namespace playback
