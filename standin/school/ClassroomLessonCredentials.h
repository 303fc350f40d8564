#pragma once

#include "web/LessonCredentials.h"
#include "web/RandomLessonCredentials.h"

#include <QtGlobal>

#include <map>
#include <memory>
#include <mutex>

namespace classroom {
class ClassroomService;
}

namespace school {

// Lesson credentials whose user signatures are made by a classroom service, so the
// signature a lesson entry hands out signs in to that service (and to the rooms and
// groups behind it); chat-room tokens are the service's tokens of the chat account,
// the same for an account on every call. Thread-safe; holds the service weakly: once it is gone, user
// signatures are empty texts.
class ClassroomLessonCredentials final : public LessonCredentials {
public:
    static constexpr qint64 kDefaultValidSeconds = 7 * 86400;

    // Signatures are valid for validSeconds from the moment they are handed out.
    explicit ClassroomLessonCredentials(std::weak_ptr<classroom::ClassroomService> service,
                                        qint64 validSeconds = kDefaultValidSeconds);

    // A fresh signature of the service for userId on every call.
    QString UserSignature(const QString& userId) override;
    QString ChatRoomToken(const QString& account) override;

private:
    std::weak_ptr<classroom::ClassroomService> service_;
    qint64 validSeconds_;
    RandomLessonCredentials tokens_;
    std::mutex mutex_;
    std::map<QString, QString> chatTokens_;  // stable per account
};

}  // namespace school
