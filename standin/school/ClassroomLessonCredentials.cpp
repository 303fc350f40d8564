#include "ClassroomLessonCredentials.h"

#include "classroom/ClassroomService.h"

namespace school {

ClassroomLessonCredentials::ClassroomLessonCredentials(std::weak_ptr<classroom::ClassroomService> service,
                                                       qint64 validSeconds)
    : service_(std::move(service)), validSeconds_(validSeconds)
{
}

QString ClassroomLessonCredentials::userSignature(const QString& userId)
{
    const std::shared_ptr<classroom::ClassroomService> service = service_.lock();
    if (!service || userId.isEmpty()) {
        return QString();
    }
    return QString::fromStdString(service->MakeUserSig(userId.toStdString(), validSeconds_));
}

QString ClassroomLessonCredentials::chatRoomToken(const QString& account)
{
    const std::shared_ptr<classroom::ClassroomService> service = service_.lock();
    if (!service || account.isEmpty()) {
        return tokens_.chatRoomToken(account);
    }
    // The service's own token, so that the lesson entry logs in to its chat rooms.
    return QString::fromStdString(service->MakeChatToken(account.toStdString()));
}

}  // namespace school
