/*
 * Turns each received group custom message into classroom signals without touching widgets.
 * reader_ parses and filters the raw data; Received() switches on the resulting kind and emits one
 * signal, except a user list, which TakeUserList() walks entry by entry. knownStudents_ is the
 * only state kept between calls: TakeUserList() adds students that get a tile, and MemberQuit()
 * removes them so a later list can tile them again.
 */
#include "TeacherControlDispatch.h"

#include <glog/logging.h>

namespace {

// Passing the explicit size converts the whole string, embedded zero bytes included, instead of
// stopping at the first one.
QString FromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

}  // namespace

TeacherControlDispatch::TeacherControlDispatch(const std::string& ownUserId, const std::string& teacherId,
                                               int maxStudentTiles, QObject* parent)
    : QObject(parent),
      reader_(ownUserId, teacherId),
      ownUserId_(FromUtf8(ownUserId)),
      teacherId_(FromUtf8(teacherId)),
      maxStudentTiles_(maxStudentTiles)
{
}

void TeacherControlDispatch::Received(const std::string& fromUserId, const std::string& data)
{
    // By this point the reader has dropped malformed data, messages aimed at another user and,
    // except camera state, anything not sent by the teacher, so each kind below is acted on as it
    // comes.
    const TeacherControlMessage message = reader_.Read(fromUserId, data);
    using Kind = TeacherControlMessage::Kind;
    switch (message.kind) {
    case Kind::Ignored:
        return;
    case Kind::UserList:
        TakeUserList(message);
        return;
    case Kind::SwitchWhiteboard:
        emit BoardShown(message.fromUserId);
        return;
    case Kind::SwitchScreenShare:
        emit ScreenShareShown(message.fromUserId);
        return;
    case Kind::EnabledCamera:
        emit RemoteVideoChanged(message.fromUserId, message.check);
        return;
    case Kind::WhiteboardControl:
        emit DrawingAllowed(message.check);
        return;
    case Kind::CameraControl:
        emit CameraAllowed(message.check);
        return;
    case Kind::MicControl:
        emit MicAllowed(message.check);
        return;
    case Kind::GetOut:
        emit RemovedByTeacher();
        return;
    case Kind::CameraAnswer:
        // check carries the teacher's answer: true grants the request, false refuses it.
        if (message.check)
            emit CameraGranted();
        else
            emit CameraRefused();
        return;
    }
}

void TeacherControlDispatch::MemberQuit(const QString& userId)
{
    // Removing an id that never had a tile does nothing. Once removed, the next user list treats
    // the student as new.
    knownStudents_.remove(userId);
}

void TeacherControlDispatch::TakeUserList(const TeacherControlMessage& message)
{
    // Counted only for the single log line after the loop, so a long list writes one info line
    // rather than one per student.
    int untiled = 0;
    for (const TeacherControlMember& member : message.members) {
        const QString id = FromUtf8(member.userId);
        if (id == ownUserId_)
            continue;
        if (id == teacherId_) {
            // Unlike students, the teacher's entry is emitted on every list, so its video state
            // and photo follow each update.
            emit TeacherListed(member.videoActive, FromUtf8(member.photo));
            continue;
        }
        if (knownStudents_.contains(id))
            continue;
        const QString name = FromUtf8(member.userName);
        // The strip has room for so many tiles (the student's own among them); a
        // student past it still has a name for the chat.
        if (knownStudents_.size() >= maxStudentTiles_ - 1) {
            // Example: maxStudentTiles_ 4 leaves three tiles for others; with three known, a
            // fourth student finds 3 >= 3 and is only named. It is not added to knownStudents_, so
            // every later list names it again.
            emit StudentNamed(id, name);
            ++untiled;
            continue;
        }
        // Inserting before the emits means a duplicate entry later in the same list hits the
        // contains() check and is skipped.
        knownStudents_.insert(id);
        emit StudentNamed(id, name);
        emit StudentTileAdded(id, name, FromUtf8(member.photo), member.videoActive);
    }
    if (untiled > 0)
        LOG(INFO) << "user list: " << untiled << " students get no tile, the strip holds " << maxStudentTiles_
                  << " student tiles";
}
