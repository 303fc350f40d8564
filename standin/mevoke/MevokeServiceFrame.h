#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mevoke {

// What one frame from the classroom service says, read without the audio/video
// object's state: the reading of outside input on its own, so that it can be
// checked alone.
struct MevokeServiceFrame {
    using Devices = std::vector<std::pair<std::string, std::string>>;  // (id, name)
    struct Member {
        std::string userId;
        bool video = false;
        bool audio = false;
        bool screen = false;
    };
    // The device lists a frame brings; a list it does not name stays as it is.
    struct DeviceLists {
        std::optional<Devices> cameras;
        std::optional<Devices> mics;
        std::optional<Devices> speakers;
    };
    enum class Kind {
        NotAnObject,  // not a JSON object (or refused by the parser)
        Dropped,      // an object the library has no use for; problem says why
        Reply,        // the answer to the request with seq
        UserEnter,
        UserExit,
        Stream,       // event names the stream ("av_video", "av_audio", "av_screen")
        Volumes,
        Error,
        Warning,
        Devices,
        ExitRoom,     // the service took the user out of the room
    };

    Kind kind = Kind::NotAnObject;
    std::string problem;  // Dropped: the log line
    std::string event;
    // Reply.
    std::int64_t seq = 0;
    int code = 0;  // also Error and Warning
    std::string desc;
    std::vector<Member> members;
    // Reply and Volumes: (user id, volume) as sent; Volumes clamps to 0-100.
    std::vector<std::pair<std::string, int>> volumes;
    std::optional<DeviceLists> devices;  // Reply (when given) and Devices
    // Events.
    std::string userId;
    bool available = false;
    int reason = 0;  // UserExit, ExitRoom
    std::string text;  // Error, Warning

    // Reads one frame's payload; never throws.
    static MevokeServiceFrame Read(const std::string& payload);
};

}  // namespace mevoke
