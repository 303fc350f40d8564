#pragma once

// What each received teacher-control message does in the classroom, without
// widgets: the message is read (TeacherControlReader) and its effect comes out as
// one signal, which the window wires to the part that carries it out. A user list
// is taken element by element in its order: the student's own entry does nothing,
// the teacher's updates the teacher tile, and a student not yet known is named for
// the chat and, while the strip has room, gets a tile and becomes known (a known
// student's later entries change nothing; one without a tile is named again by a
// later list and gets a tile once there is room).
//
// Use (GUI thread only): Received() for every class-group custom message and
// MemberQuit() for every member who left. The signals are emitted from inside
// these calls, in the order of the message's effects.

#include "TeacherControlReader.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <string>

class TeacherControlDispatch : public QObject {
    Q_OBJECT

public:
    // maxStudentTiles: the student tiles the strip holds, the student's own included.
    TeacherControlDispatch(const std::string& ownUserId, const std::string& teacherId, int maxStudentTiles,
                           QObject* parent = nullptr);

    void Received(const std::string& fromUserId, const std::string& data);
    // A member left the class: its tile is gone, so a later list may add it again.
    void MemberQuit(const QString& userId);

signals:
    // "username": the teacher's entry.
    void TeacherListed(bool videoActive, const QString& photo);
    // "username": a student not yet known, named for the chat; StudentTileAdded
    // follows when the strip has room for its tile.
    void StudentNamed(const QString& userId, const QString& name);
    void StudentTileAdded(const QString& userId, const QString& name, const QString& photo, bool videoActive);
    // "switch whiteboard" and "switch screenshare"; owner: the sender, whose
    // screen-share view stops or starts.
    void BoardShown(const std::string& owner);
    void ScreenShareShown(const std::string& owner);
    // "enabledCamera": the sender's camera went on or off.
    void RemoteVideoChanged(const std::string& userId, bool on);
    // The teacher's permissions for this student.
    void DrawingAllowed(bool allowed);
    void CameraAllowed(bool allowed);
    void MicAllowed(bool allowed);
    // "get out": the teacher removes this student.
    void RemovedByTeacher();
    // "Is Can Open Camera": the teacher's answer to this student's camera request.
    void CameraGranted();
    void CameraRefused();

private:
    void TakeUserList(const TeacherControlMessage& message);

    TeacherControlReader reader_;
    QString ownUserId_;
    QString teacherId_;
    int maxStudentTiles_;
    QSet<QString> knownStudents_;  // students with a tile
};
