#pragma once

#include <cstdint>
#include <string>

namespace classroom {

// A synthetic capture or playback device the audio/video side offers.
struct AvDevice {
    std::string id;
    std::string name;
};

// What the audio/video side knows of one user.
struct AvMemberState {
    bool inRoom = false;
    std::uint32_t roomId = 0;
    bool video = false;   // camera stream published
    bool audio = false;   // microphone stream published
    bool screen = false;  // sub-stream (screen share) published
    int volume = 0;
};

}  // namespace classroom
