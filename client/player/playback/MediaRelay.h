#pragma once

#include <atomic>
#include <cstdint>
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
// and nothing is ever redirected. The address carries a random name; a request for
// any other name is answered 404.
//
// One thread serves one connection at a time; a new connection (libvlc seeks by
// asking again) ends the one before it. The first request after the reader was
// armed opens it (one request to the server); later ones seek it. A failed open is
// answered 502, a read that fails mid-answer resets the connection.
class MediaRelay {
public:
    explicit MediaRelay(HttpMediaReader& reader);
    // Interrupts the reader and waits for the thread.
    ~MediaRelay();
    MediaRelay(const MediaRelay&) = delete;
    MediaRelay& operator=(const MediaRelay&) = delete;

    // Listens on 127.0.0.1 and starts serving. False when no socket could be made.
    bool Start();
    // The address libvlc is given: http://127.0.0.1:<port>/<random name>.
    const std::string& Location() const { return location_; }

private:
    void Run();
    void Serve(int connection);
    // Waits for the connection to be ready for events; false when it is ending,
    // a newer connection waits, or the limit passed.
    bool Await(int connection, short events, int limitMs);
    bool SendAll(int connection, const char* data, std::size_t length);

    HttpMediaReader& reader_;
    std::string name_;
    std::string location_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::atomic<bool> ending_{false};
    bool opened_ = false;  // the reader answered its open (this thread)
    std::uint64_t size_ = UINT64_MAX;
    std::thread thread_;
};

}  // namespace playback
