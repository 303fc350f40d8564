#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <json/value.h>

namespace mevoke {

// What one event (or a reply's data) from the classroom service says, read without
// the audio/video object's state: the reading of outside input on its own, so that
// it can be checked alone. The library's session reads the frames themselves.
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
        Dropped,  // an event the library has no use for; problem says why
        Reply,    // what a reply's data brings
        UserEnter,
        UserExit,
        Stream,  // event names the stream ("av_video", "av_audio", "av_screen")
        Volumes,
        Error,
        Warning,
        Devices,
        ExitRoom,  // the service took the user out of the room
    };

    Kind kind = Kind::Dropped;
    std::string problem;  // Dropped: the log line
    std::string event;
    int code = 0;  // Error and Warning
    // Reply.
    std::vector<Member> members;
    // Reply and Volumes: (user id, volume) as sent; Volumes clamps to 0-100.
    std::vector<std::pair<std::string, int>> volumes;
    std::optional<DeviceLists> devices;  // Reply (when given) and Devices
    // Events.
    std::string userId;
    bool available = false;
    int reason = 0;    // UserExit, ExitRoom
    std::string text;  // Error, Warning

    // Reads the event frame (the whole frame, an object) named event; never throws.
    static MevokeServiceFrame Read(const std::string& event, const Json::Value& frame);
    // Reads the "data" of a reply (members, volumes, devices); never throws.
    static MevokeServiceFrame ReadReplyData(const Json::Value& data);
};

}  // namespace mevoke
