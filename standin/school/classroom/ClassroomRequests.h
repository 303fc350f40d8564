#pragma once

#include "ClassroomOutbox.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include <json/value.h>

namespace classroom {

class AvRooms;
class ChatRooms;
class ImRouter;

// The request side of the classroom service, without sockets: reads the frames a
// connection sends, answers each request (or with the fault injected for its kind)
// and collects what goes out to the caller and to other connections. Not
// thread-safe; the service calls Handle and the fault methods under its lock.
class ClassroomRequests {
public:
    ClassroomRequests(ImRouter& im, AvRooms& av);

    // Reads one frame as a request: a JSON object with a text "op" and an integer
    // "seq". False (logged, nothing answered) for anything else. Needs no lock.
    static bool Read(std::uint64_t connection, const std::string& payload, Json::Value& request);

    // Answers a request read by Read. The answer to the caller comes first in out
    // (unless held back), followed by the frames for others. Returns how long the
    // caller's next requests should wait unread (zero unless it asked too often).
    std::chrono::milliseconds Handle(std::uint64_t connection, const Json::Value& request, Outbox& out);

    // Chat-room requests go to chat (not owned; none when unset).
    void SetChatRooms(ChatRooms* chat) { chat_ = chat; }

    // Whether the connection has signed in to instant messaging or entered a room.
    bool SignedIn(std::uint64_t connection) const;

    // The next request of the kind is answered with code and desc and has no effect.
    void FailNext(const std::string& kind, int code, const std::string& desc);
    // The answer to the next request of the kind is kept back until TakeHeld.
    void HoldNext(const std::string& kind);
    std::size_t HeldCount() const { return held_.size(); }
    Outbox TakeHeld();

private:
    struct Fault {
        int code = 0;
        std::string desc;
    };

    ClassroomReply Dispatch(std::uint64_t connection, const std::string& op, const Json::Value& request, Outbox& out);

    ImRouter& im_;
    AvRooms& av_;
    ChatRooms* chat_ = nullptr;
    std::map<std::string, Fault> failNext_;
    std::multiset<std::string> holdNext_;
    Outbox held_;
};

}  // namespace classroom
