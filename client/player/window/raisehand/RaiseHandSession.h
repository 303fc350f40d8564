#pragma once

#include "IVYNCCloudCallback.h"
#include "RaiseHandProtocol.h"
#include "Records.h"

#include <QObject>
#include <QString>

#include <functional>
#include <string>

class IVYNCCloud;
class QTimer;
class RoomViewStrip;

// A student's raise-hand in a live lesson with raise-hand: the hand state (one
// raisehand::HandState), the request with its 15 s time-out, the teacher's
// answers, and the audio/video room the teacher's accept opens, with its views,
// until it is left on any road (hang-up, kick-out, the teacher leaving, a refused
// entry, the service ending it, the lesson closing). The player window owns it,
// shows what it signals and keeps the broadcast's volume. GUI thread only; the
// audio/video callbacks are expected there too.
class RaiseHandSession : public QObject, public IVYNCCloudCallback {
    Q_OBJECT
public:
    // Gives a custom chat-room message to the lesson's chat room (nothing when
    // there is no chat client).
    using SendMessage = std::function<void(const std::string& attachment)>;

    // cloud: the process's one audio/video object, whose callbacks the session
    // takes until Shutdown; null leaves every room road out (the hand requests
    // still work). views: the window's, outliving the session.
    RaiseHandSession(IVYNCCloud* cloud, RoomViewStrip* views, SendMessage send, QObject* parent = nullptr);
    ~RaiseHandSession() override;

    // The lesson's audio/video credentials and the id of the student's own view.
    void SetRoom(const QvinInfo& room, const QString& ownViewId);
    // The views follow the window into and out of full screen.
    void SetFullScreen(bool fullScreen);
    // The microphone volume set on entering the room.
    void SetMicVolume(int volume) { micVolume_ = volume; }
    // The student set a new microphone volume: kept, and the microphone takes it now.
    void ChangeMicVolume(int volume);

    raisehand::HandState State() const { return state_; }
    // Entered (the service said so) and not yet out.
    bool IsInRoom() const { return inRoom_; }
    // The room's media are on: the broadcast is muted and the strip shows.
    bool MediaActive() const { return mediaActive_; }
    // Entering, in, or not yet out of the room.
    bool Started() const;

    // The raise-hand button: idle requests (with camera and microphone), a request
    // is cancelled, in the room hangs up.
    void Click(bool hasCamera, bool hasMic);
    // A request waiting for the teacher is withdrawn; nothing in any other state.
    void CancelRequest();
    // A custom message from the lesson's teacher.
    void OnTeacherMessage(const std::string& attachment);
    // The student's message for action; the text given (also when nothing goes out).
    std::string SendHand(const char* action);
    // Preview, remote views and microphone off, the views gone, back to idle.
    void Leave();
    // The lesson closes: the teacher hears of the student's exit from the room, a
    // request is withdrawn, and camera and microphone go off now.
    void EndLesson();
    // The window is to close: true when it waits for the room's exit (reported by
    // RoomExited), the room being left now if its media or views are on; false
    // when it is in no room and may close now.
    bool LeaveBeforeClose();
    // Preview, remote views and microphone off, the room left; the views stay.
    void StopMedia();
    // The callbacks end and camera and microphone go off: the window goes.
    void Shutdown();

signals:
    void StateChanged(int state);
    void Hint(const QString& text, int rightMargin);
    // The request cannot go out: no camera or no microphone.
    void DeviceMissing(const QString& text);
    // The room's media are on (the broadcast goes quiet), or a classmate's view came.
    void RoomMediaStarted();
    void RemoteViewAdded();
    // The views are gone after leaving the room.
    void RoomLeft();
    // The service reported the exit of the session's room.
    void RoomExited();
    // An error of the audio/video object for the session's room, as shown to the
    // student; the window closes after a failed entry.
    void RoomError(int code, const QString& text);

protected:
    // IVYNCCloudCallback
    void onError(QVMevokeError errCode, const char* errMsg, void* extraInfo) override;
    void onEnterRoom(int64_t result) override;
    void onExitRoom(int reason) override;
    void onUserEnter(const char* userId) override;
    void onUserExit(const char* userId, int reason) override;

private:
    void SetState(raisehand::HandState state);
    void OnTimeout();
    void EnterRoom();

    IVYNCCloud* cloud_;
    RoomViewStrip* views_;
    SendMessage send_;
    QvinInfo room_;
    QString ownViewId_;
    raisehand::HandState state_ = raisehand::Idle;
    QTimer* timer_ = nullptr;
    bool fullScreen_ = false;
    int micVolume_ = 50;
    bool inRoom_ = false;
    // From the session's own room entry until that room's exit is reported. The
    // audio/video object is the process's one, so its room callbacks also tell of
    // rooms other windows (the classroom) enter: those are not this session's.
    bool ownsRoom_ = false;
    bool mediaActive_ = false;
};
