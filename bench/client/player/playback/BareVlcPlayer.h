#pragma once

#include <QString>

#include <atomic>
#include <cstdint>

struct libvlc_instance_t;
struct libvlc_media_player_t;

// The reference the stream player is measured against: libvlc used directly, with
// the same instance arguments and media options, and no Qt hand-over of events.
class BareVlcPlayer {
public:
    BareVlcPlayer();
    ~BareVlcPlayer();

    void play(std::uint32_t window, const QString& location);
    void stop();
    void seek(float position);
    std::int64_t time() const;

    std::atomic<bool> playing{false};  // set on libvlc's event thread

private:
    libvlc_instance_t* vlc_ = nullptr;
    libvlc_media_player_t* player_ = nullptr;
};
