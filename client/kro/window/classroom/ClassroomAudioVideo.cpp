/*
 * Drives the audio/video object and the bottom bar from the window's events, and asks
 * ClassroomPermissions for every decision. The join road is Entering, Joined, Leaving. The camera
 * goes through CameraPressed (a request to the teacher), StartOwnCamera on approval and then
 * CameraReady, and StopOwnCamera is shared by the press, a withdrawal and a late ready. Microphone
 * calls update capture, mute state and the picture together. Member video calls work through the
 * strip's tiles and skip a missing tile.
 */
#include "ClassroomAudioVideo.h"

#include "ClassroomVideoStrip.h"
#include "KroPictures.h"
#include "PBarSliderPlus.h"
#include "TeacherControlWriter.h"
#include "VideoRender.h"

#include <glog/logging.h>

#include <QLabel>
#include <QPushButton>

namespace {

std::string Utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

// A null text gives an empty string, which ShowVolumes takes as the own user.
QString FromUtf8(const char* text)
{
    return text != nullptr ? QString::fromUtf8(text) : QString();
}

}  // namespace

ClassroomAudioVideo::ClassroomAudioVideo(KROManager* manager, ClassroomPermissions& permissions,
                                         ClassroomVideoStrip& strip, const KroWindowForm& form, const QString& ownId,
                                         const QString& teacherId, QObject* parent)
    : QObject(parent),
      manager_(manager),
      permissions_(permissions),
      strip_(strip),
      form_(form),
      ownId_(ownId),
      teacherId_(teacherId)
{
}

IVYNCCloud* ClassroomAudioVideo::Cloud() const
{
    return manager_->GetVYNCCloud();
}

void ClassroomAudioVideo::SendControl(const std::string& payload)
{
    manager_->SendGroupCustomMessage(payload, KROCallback());
}

// ---------------------------------------------------------------- join road

void ClassroomAudioVideo::Entering()
{
    // Volume 0 picks the quiet picture, or the muted one when the mic is not on or not allowed.
    ShowMicLook(0);
    form_.pBarSliderPlus->setEnabled(false);
}

void ClassroomAudioVideo::Joined()
{
    IVYNCCloud* cloud = Cloud();
    cloud->enableAudioVolumeEvaluation(300);
    cloud->setPlaybackMode(1);
    cloud->setStreamProfile(1, 9, 9, 9);
    cloud->muteLocalAudio(false);
    cloud->muteLocalVideo(false);
    form_.pBarSliderPlus->setEnabled(true);
}

void ClassroomAudioVideo::Leaving()
{
    if (permissions_.CameraOn())
        Cloud()->stopLocalPreview();
}

// ---------------------------------------------------------------- camera

void ClassroomAudioVideo::ShowCameraLook()
{
    form_.cameraBtn->setEnabled(permissions_.CameraAllowed());
    form_.cameraBtn->setIcon(KroIcon(permissions_.CameraIcon()));
}

void ClassroomAudioVideo::CameraPressed()
{
    switch (permissions_.CameraButton()) {
    case ClassroomPermissions::CameraStep::Nothing:
        return;
    case ClassroomPermissions::CameraStep::Request:
        // Only the request is sent here; the camera starts later in StartOwnCamera when the
        // teacher approves.
        SendControl(teacher_control_writer::CameraRequest(Utf8(teacherId_)));
        return;
    case ClassroomPermissions::CameraStep::Stop:
        StopOwnCamera();
        ShowCameraLook();
        return;
    }
}

void ClassroomAudioVideo::StartOwnCamera()
{
    VideoRender* own = strip_.StudentTileOf(ownId_);
    // Without the own tile there is nowhere to render, so nothing starts.
    if (own == nullptr)
        return;
    own->SetVideoActive(true);
    IVYNCCloud* cloud = Cloud();
    cloud->setLocalViewFillMode(0);
    cloud->startLocalPreview(ClassroomVideoStrip::ViewOf(own->GetRenderWid()));
    cloud->muteLocalVideo(false);
}

void ClassroomAudioVideo::StopOwnCamera()
{
    // The local view in the strip stops first, then the class is told the camera is off, and then
    // the permissions count it off.
    strip_.StopOwnCamera();
    SendControl(teacher_control_writer::CameraState(false));
    permissions_.CameraStopped();
}

void ClassroomAudioVideo::CameraReady()
{
    if (!permissions_.CameraReady()) {
        // Withdrawn between the teacher's approval and the ready: the preview
        // stops and the button keeps its not-allowed look.
        LOG(INFO) << "Camera ready while not allowed: stopped";
        StopOwnCamera();
        ShowCameraLook();
        return;
    }
    ShowCameraLook();
    // Only a ready that is still allowed is announced to the class as on.
    SendControl(teacher_control_writer::CameraState(true));
}

void ClassroomAudioVideo::SetCameraAllowed(bool allowed)
{
    const bool mustStop = permissions_.SetCameraAllowed(allowed);
    // The look updates before any stop, and StopOwnCamera runs only when the camera was withdrawn
    // while it was on.
    ShowCameraLook();
    if (mustStop)
        StopOwnCamera();
}

// ---------------------------------------------------------------- microphone and speaker

void ClassroomAudioVideo::ShowMicLook(int volume)
{
    form_.micLogo->setPixmap(KroPixmap(permissions_.MicIcon(volume)));
}

void ClassroomAudioVideo::MicReady()
{
    permissions_.MicReady();
    const int volume = Cloud()->getCurrentMicDeviceVolume();
    ShowMicLook(volume);
    form_.pBarSliderPlus->setEnabled(true);
    form_.pBarSliderPlus->SetValue(volume);
}

void ClassroomAudioVideo::MicVolumeChanged(int value)
{
    IVYNCCloud* cloud = Cloud();
    // The device volume always follows the handle, but the mute state changes only while the mic
    // is allowed and on. Example: value 0 gives Mute, which mutes local audio and shows the quiet
    // picture.
    cloud->setCurrentMicDeviceVolume(value);
    switch (permissions_.MicVolume(value)) {
    case ClassroomPermissions::MicStep::Nothing:
        return;
    case ClassroomPermissions::MicStep::Unmute:
        cloud->muteLocalAudio(false);
        ShowMicLook(value);
        return;
    case ClassroomPermissions::MicStep::Mute:
        cloud->muteLocalAudio(true);
        ShowMicLook(value);
        return;
    }
}

void ClassroomAudioVideo::SetMicAllowed(bool allowed)
{
    permissions_.SetMicAllowed(allowed);
    IVYNCCloud* cloud = Cloud();
    // When allowed, capture starts unmuted and the handle shows the device's current volume. When
    // withdrawn, audio is muted before capture stops, and the picture shows muted because the mic
    // is no longer on.
    if (allowed) {
        cloud->startLocalAudio();
        cloud->muteLocalAudio(false);
        const int volume = cloud->getCurrentMicDeviceVolume();
        ShowMicLook(volume);
        form_.pBarSliderPlus->SetValue(volume);
        return;
    }
    cloud->muteLocalAudio(true);
    cloud->stopLocalAudio();
    ShowMicLook(0);
}

void ClassroomAudioVideo::StopMic()
{
    if (!permissions_.MicOn())
        return;
    Cloud()->stopLocalAudio();
    permissions_.MicStopped();
}

void ClassroomAudioVideo::SpeakerVolumeChanged(int value)
{
    Cloud()->setCurrentSpeakerVolume(value);
    // Volume 0 shows the quiet speaker picture.
    form_.volLogo->setPixmap(KroPixmap(value != 0 ? QStringLiteral("active_vol.png") : QStringLiteral("vol.png")));
}

void ClassroomAudioVideo::ShowVolumes(const VYNCVolumeInfo* volumes, uint32_t count)
{
    if (volumes == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i) {
        // The entry without a user id is the own level, and only the first such entry sets the
        // bar.
        const char* id = volumes[i].userId != nullptr ? volumes[i].userId : "";
        if (id[0] == '\0') {
            form_.pBarSliderPlus->SetLevel(static_cast<int>(volumes[i].volume));
            break;
        }
    }
    for (uint32_t i = 0; i < count; ++i) {
        const QString id = FromUtf8(volumes[i].userId);
        const bool speaking = volumes[i].volume != 0;
        // An entry without a user id lights the own student tile, and any nonzero volume counts as
        // speaking.
        VideoRender* tile = id.isEmpty() ? strip_.StudentTileOf(ownId_) : strip_.TileOf(id);
        if (tile != nullptr)
            tile->SetVolumeHint(speaking);
    }
}

// ---------------------------------------------------------------- members' video

void ClassroomAudioVideo::ShowTeacher(bool videoActive, const QString& photo)
{
    VideoRender* teacher = strip_.TeacherTile();
    if (teacher == nullptr)
        return;
    // The remote view starts only for active video; inactive video only changes the tile's look.
    teacher->SetVideoActive(videoActive);
    teacher->SetPhotoUrl(photo);
    if (videoActive)
        ClassroomVideoStrip::StartRemoteView(teacherId_, teacher->GetRenderWid());
}

void ClassroomAudioVideo::SetRemoteVideo(const std::string& userId, bool on)
{
    const QString user = QString::fromStdString(userId);
    // When the video is off, the pop-out window closes and the remote view stops even if the
    // member has no tile.
    if (!on) {
        strip_.CloseExternalWindowOf(user);
        Cloud()->stopRemoteView(userId.c_str());
    }
    VideoRender* tile = strip_.TileOf(user);
    if (tile == nullptr)
        return;
    tile->SetVideoActive(on);
    if (on)
        ClassroomVideoStrip::StartRemoteView(user, tile->GetRenderWid());
}

void ClassroomAudioVideo::Rotate(const std::string& userId, VideoRotate rotate)
{
    // The own id rotates the local view and any other id the remote view; the enum is passed as an
    // int.
    if (QString::fromStdString(userId) == ownId_)
        Cloud()->setLocalViewRotation(static_cast<int>(rotate));
    else
        Cloud()->setRemoteViewRotation(userId.c_str(), static_cast<int>(rotate));
}

// ---------------------------------------------------------------- failures

QString ClassroomAudioVideo::ErrorShown(QVMevokeError code)
{
    // Only the camera start failure and -1316 reset the own tile to its photo and get their own
    // texts; any other code is shown by its number.
    if (code != QVMEVOKE_ERR_CAMERA_START_FAIL && code != -1316)
        return QStringLiteral("错误码 %1").arg(static_cast<int>(code));
    if (VideoRender* own = strip_.StudentTileOf(ownId_))
        own->SetVideoActive(false);
    return code == QVMEVOKE_ERR_CAMERA_START_FAIL
               ? QStringLiteral("摄像头打开失败，请检查摄像头是否安装成功，如再次点击没反应，可关闭窗口重试！")
               : QStringLiteral("摄像头被占用中");
}

QString ClassroomAudioVideo::WarningText(QVMevokeWarning code)
{
    return QStringLiteral("视频画面有异常(%1)").arg(static_cast<int>(code));
}
