/*
 * Hands out user signatures and chat-room tokens made by a classroom service that is held weakly.
 * Signatures are made anew on every call. Chat tokens are cached per account under mutex_, so an
 * account keeps the first non-empty token it was given.
 */
#include "ClassroomLessonCredentials.h"

#include "classroom/ClassroomService.h"

namespace school {

ClassroomLessonCredentials::ClassroomLessonCredentials(std::weak_ptr<classroom::ClassroomService> service,
                                                       qint64 validSeconds)
    : service_(std::move(service)),
      validSeconds_(validSeconds)
{
}

QString ClassroomLessonCredentials::UserSignature(const QString& userId)
{
    const std::shared_ptr<classroom::ClassroomService> service = service_.lock();
    // Once the service is gone, or for an empty id, the signature is an empty text.
    if (!service || userId.isEmpty()) {
        return QString();
    }
    return QString::fromStdString(service->MakeUserSig(userId.toStdString(), validSeconds_));
}

QString ClassroomLessonCredentials::ChatRoomToken(const QString& account)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // operator[] inserts an empty entry. An empty entry counts as "not made yet", so a token that
    // came out empty is tried again on the next call.
    QString& token = chatTokens_[account];
    if (token.isEmpty()) {
        // The service's own token, so that the lesson entry logs in to its chat rooms.
        const std::shared_ptr<classroom::ClassroomService> service = service_.lock();
        // Without the service, or for an empty account, the token comes from tokens_ and is cached
        // the same way.
        token = service && !account.isEmpty() ? QString::fromStdString(service->MakeChatToken(account.toStdString()))
                                              : tokens_.ChatRoomToken(account);
    }
    return token;
}

}  // namespace school
