/*
 * Runs one student's raise-hand: the request and its time-out, the teacher's answers, and the
 * audio/video room an accept opens. Click, CancelRequest and OnTeacherMessage move state_ and send
 * messages through send_. EnterRoom starts the room, and the cloud callbacks then complete, extend
 * or end it. Two things mark progress: views_ becomes non-empty as soon as the entry begins, and
 * inRoom_ is set only once onEnterRoom arrives. Each callback first checks ownsRoom_, so room
 * events from other users of the shared cloud object are dropped.
 */
#include "RaiseHandSession.h"

#include "IVYNCCloud.h"
#include "LogText.h"
#include "OutsideText.h"
#include "RoomViewStrip.h"
#include "Setting.h"

#include <QDebug>
#include <QLoggingCategory>
#include <QTimer>
#include <QWidget>

namespace {

Q_LOGGING_CATEGORY(lcRaiseHand, "classvue.player.raisehand")

constexpr int kHandTimeoutMs = 15000;
// The room-entry refusals of the audio/video object.
constexpr int kFirstEntryRefusal = -3320;
constexpr int kLastEntryRefusal = -3301;

}  // namespace

RaiseHandSession::RaiseHandSession(IVYNCCloud* cloud, RoomViewStrip* views, SendMessage send, QObject* parent)
    : QObject(parent),
      cloud_(cloud),
      views_(views),
      send_(std::move(send))
{
    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("handTimeoutTimer"));
    connect(timer_, &QTimer::timeout, this, &RaiseHandSession::OnTimeout, Qt::DirectConnection);
    // Every callback arrives here from this point until Shutdown removes the registration.
    if (cloud_)
        cloud_->addCallback(this);
}

RaiseHandSession::~RaiseHandSession()
{
    // Shutdown clears cloud_, so a second call (this one, after an explicit Shutdown) returns at
    // once.
    Shutdown();
}

void RaiseHandSession::Shutdown()
{
    if (!cloud_)
        return;
    cloud_->removeCallback(this);
    // Camera and microphone do not stay on without the window.
    if (Started())
        StopMedia();
    views_->Clear();
    cloud_ = nullptr;
}

void RaiseHandSession::SetRoom(const QvinInfo& room, const QString& ownViewId)
{
    room_ = room;
    ownViewId_ = ownViewId;
}

void RaiseHandSession::SetFullScreen(bool fullScreen)
{
    fullScreen_ = fullScreen;
    views_->Layout(fullScreen_, mediaActive_);
}

void RaiseHandSession::ChangeMicVolume(int volume)
{
    micVolume_ = volume;
    if (cloud_)
        cloud_->setCurrentMicDeviceVolume(volume);
}

bool RaiseHandSession::Started() const
{
    // The own view exists from the teacher's accept until the room is left.
    return inRoom_ || !views_->IsEmpty();
}

void RaiseHandSession::SetState(raisehand::HandState state)
{
    state_ = state;
    emit StateChanged(state);
}

std::string RaiseHandSession::SendHand(const char* action)
{
    const std::string text = raisehand::WriteStudentMessage(action, room_.userID);
    if (send_)
        send_(text);
    return text;
}

void RaiseHandSession::Click(bool hasCamera, bool hasMic)
{
    switch (state_) {
    case raisehand::Idle:
        if (!hasCamera) {
            emit DeviceMissing(QStringLiteral("没有摄像头，无法开启多人视频"));
        } else if (!hasMic) {
            emit DeviceMissing(QStringLiteral("没有麦克风，无法开启多人视频"));
        } else {
            // The state is set first, so StateChanged goes out before the request is sent and the
            // timer starts.
            SetState(raisehand::Requesting);
            SendHand("request");
            timer_->start(kHandTimeoutMs);
        }
        break;
    case raisehand::Requesting:
        SetState(raisehand::Idle);
        SendHand("cancel");
        timer_->stop();
        break;
    case raisehand::InRoom:
        Leave();
        break;
    default:
        break;
    }
}

void RaiseHandSession::CancelRequest()
{
    if (state_ != raisehand::Requesting)
        return;
    SetState(raisehand::Idle);
    const std::string sent = SendHand("cancel");
    qDebug().noquote() << "raise-hand request cancelled:" << common::EscapedForLog(sent).c_str();
    timer_->stop();
}

void RaiseHandSession::OnTimeout()
{
    // CancelRequest does nothing unless a request is waiting; the hint is shown either way.
    CancelRequest();
    emit Hint(QStringLiteral("连麦超时, 请稍后重试"), 10);
    timer_->stop();
}

void RaiseHandSession::OnTeacherMessage(const std::string& attachment)
{
    const raisehand::TeacherMessage message = raisehand::ReadTeacherMessage(attachment);
    const raisehand::TeacherStep step = raisehand::DecideTeacherStep(message, state_, room_.userID);
    if (step == raisehand::TeacherStep::Ignore) {
        qCInfo(lcRaiseHand) << "a raise-hand message for another student or unreadable is ignored";
        return;
    }
    // Every step that is not ignored stops the request timer, including StopTimer, which does
    // nothing else.
    timer_->stop();
    switch (step) {
    case raisehand::TeacherStep::Accept:
        EnterRoom();
        break;
    case raisehand::TeacherStep::Reject:
        emit Hint(ShownOutsideText(QString::fromStdString(message.message)), 10);
        SetState(raisehand::Idle);
        break;
    case raisehand::TeacherStep::Kickout:
        Leave();
        break;
    default:
        break;
    }
}

void RaiseHandSession::EnterRoom()
{
    if (!cloud_) {
        qCWarning(lcRaiseHand) << "no audio/video object: the teacher's accept is not followed";
        return;
    }
    // A non-empty strip means EnterRoom already ran for this entry, so a repeated accept does not
    // enter twice.
    if (!views_->IsEmpty())
        return;  // the entry has begun already
    const std::string userId = room_.userID;
    const std::string userSig = room_.userSig;
    VYNCParams params;
    params.sdkAppId = platform::CloudAppId().toInt();
    params.userId = userId.c_str();
    params.userSig = userSig.c_str();
    // For example, roomID "1234" gives 1234.
    params.roomId = QString::fromStdString(room_.roomID).toUInt();  // not a number: 0
    // This is set before enterRoom, so the room callbacks that follow count as this session's.
    ownsRoom_ = true;
    cloud_->enterRoom(params, VYNCAppSceneVideoCall);

    // The own view is added right after the entry request, which marks the entry as under way for
    // Started, onEnterRoom and onUserEnter.
    QWidget* own = views_->Add(ownViewId_, fullScreen_, mediaActive_);
    cloud_->setCurrentMicDeviceVolume(micVolume_);
    cloud_->setCurrentSpeakerVolume(50);
    cloud_->startLocalPreview(VYNCView(own->winId()));
}

void RaiseHandSession::onEnterRoom(int64_t /*result*/)
{
    if (!ownsRoom_)
        return;
    // An empty strip here means Leave ran before the entry finished, so the room just entered is
    // exited at once.
    if (views_->IsEmpty()) {
        // Left again while the entry was under way.
        cloud_->exitRoom();
        return;
    }
    inRoom_ = true;
    emit Hint(QStringLiteral("进入房间成功"), 0);
    mediaActive_ = true;
    emit RoomMediaStarted();
    SetState(raisehand::InRoom);
    views_->Layout(fullScreen_, mediaActive_);
}

void RaiseHandSession::onUserEnter(const char* userId)
{
    if (!ownsRoom_)
        return;
    const QString id = QString::fromUtf8(userId ? userId : "");
    if (views_->IsEmpty())
        return;  // in no room
    QWidget* view = views_->Add(id, fullScreen_, mediaActive_);
    // Add gives null for an id already present, so a repeated enter does not start a second remote
    // view.
    if (!view)
        return;  // has its view already
    emit RemoteViewAdded();
    cloud_->startRemoteView(id.toUtf8().constData(), VYNCView(view->winId()));
}

void RaiseHandSession::onUserExit(const char* userId, int /*reason*/)
{
    if (!ownsRoom_)
        return;
    const QString id = QString::fromUtf8(userId ? userId : "");
    // The teacher leaving ends the student's room, whether the entry is still under way or already
    // done.
    if (id == QString::fromStdString(room_.teacheUserID)) {
        if (Started())
            Leave();
        return;
    }
    if (!views_->View(id))
        return;
    cloud_->stopRemoteView(id.toUtf8().constData());
    views_->Remove(id);
}

void RaiseHandSession::StopMedia()
{
    if (!cloud_)
        return;
    // Nothing may draw into the views once they are gone: the audio/video object
    // lets go of them before they are deleted.
    cloud_->stopLocalPreview();
    // The own view shows the local preview, which stopLocalPreview already ended.
    for (const QString& id : views_->Ids()) {
        if (id != ownViewId_)
            cloud_->stopRemoteView(id.toUtf8().constData());
    }
    cloud_->stopLocalAudio();
    cloud_->exitRoom();
}

void RaiseHandSession::Leave()
{
    StopMedia();
    mediaActive_ = false;
    views_->Clear();
    emit RoomLeft();
    SetState(raisehand::Idle);
}

void RaiseHandSession::EndLesson()
{
    // This is only sent once the service has confirmed the entry.
    if (inRoom_)
        SendHand("exit room");
    CancelRequest();
    if (Started())
        Leave();
}

bool RaiseHandSession::LeaveBeforeClose()
{
    if (!inRoom_)
        return false;
    // If media and views are already off, only the wait for the exit remains, and true is still
    // returned.
    if (mediaActive_ || !views_->IsEmpty())
        Leave();
    return true;
}

void RaiseHandSession::onExitRoom(int reason)
{
    qDebug() << "onExitRoom reason" << reason;
    if (!ownsRoom_)
        return;
    // This is cleared before Leave, whose exitRoom call could report another exit. Such a report
    // then returns at once.
    ownsRoom_ = false;
    inRoom_ = false;
    if (!views_->IsEmpty())
        Leave();  // left by the service, not by us
    emit Hint(QStringLiteral("退出房间成功"), 0);
    mediaActive_ = false;
    emit RoomExited();
}

void RaiseHandSession::onError(QVMevokeError errCode, const char* errMsg, void* /*extraInfo*/)
{
    const int code = errCode;
    if (!ownsRoom_)
        return;
    // This code only exits the room; no RoomError is emitted for it.
    if (code == -3325) {
        cloud_->exitRoom();
        return;
    }
    // The refusal is only handled while the entry is under way: views exist, but the entry has not
    // been confirmed.
    if (code >= kFirstEntryRefusal && code <= kLastEntryRefusal && !inRoom_ && !views_->IsEmpty()) {
        Leave();            // a refused entry leaves nothing behind
        ownsRoom_ = false;  // and no exit follows an entry that never was
    }
    QString text;
    switch (code) {
    case QVMEVOKE_ERR_ROOM_ENTER_FAIL:
        text = QStringLiteral("进入房间失败，请联系管理员");
        break;
    case QVMEVOKE_ERR_CAMERA_OCCUPY:
        text = QStringLiteral("摄像头被占用，打开失败");
        break;
    case QVMEVOKE_ERR_MIC_START_FAIL:
        text = QStringLiteral("麦克风打开失败，请检查麦克风设置");
        break;
    case QVMEVOKE_ERR_CAMERA_START_FAIL:
        text = QStringLiteral("摄像头打开失败，请检查摄像头驱动");
        break;
    default:
        // Codes without their own text show the number and the object's message, with a null
        // message read as empty.
        text =
            QStringLiteral("进入房间失败，请联系管理员 %1 %2").arg(code).arg(QString::fromUtf8(errMsg ? errMsg : ""));
        break;
    }
    emit RoomError(code, text);
}
