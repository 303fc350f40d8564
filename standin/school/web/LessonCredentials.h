#pragma once

#include <QString>

namespace school {

// Where the lesson-entry answers take the secrets they hand out. The classroom
// service supplies signatures it can check; until one is attached the web service
// uses RandomLessonCredentials. Called on the web server's threads, possibly
// concurrently: implementations must be thread-safe and must not block for long.
class LessonCredentials {
public:
    virtual ~LessonCredentials() = default;
    // The user signature ("userSig") for an audio/video and instant-messaging user id.
    virtual QString UserSignature(const QString& userId) = 0;
    // The chat-room token ("token") for a chat-room account.
    virtual QString ChatRoomToken(const QString& account) = 0;
};

}  // namespace school
