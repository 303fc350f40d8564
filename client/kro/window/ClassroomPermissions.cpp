/*
 * Holds the classroom's permission and device flags and derives the tools' usability, the button
 * steps and the icon names from them. Setters only change flags, and callers act on the step or
 * flag they get back.
 */
#include "ClassroomPermissions.h"

void ClassroomPermissions::SetDrawEnabled(bool allowed)
{
    drawEnabled_ = allowed;
    toolsEnabled_ = allowed;
}

void ClassroomPermissions::ShowScreenShare()
{
    screenShare_ = true;
    toolsEnabled_ = false;
}

void ClassroomPermissions::ShowBoard()
{
    screenShare_ = false;
    // Leaving screen share gives the tools back exactly the drawing permission.
    toolsEnabled_ = drawEnabled_;
}

ClassroomPermissions::CameraStep ClassroomPermissions::CameraButton() const
{
    if (!cameraAllowed_)
        return CameraStep::Nothing;
    return cameraOn_ ? CameraStep::Stop : CameraStep::Request;
}

bool ClassroomPermissions::SetCameraAllowed(bool allowed)
{
    cameraAllowed_ = allowed;
    // Returns true only when the camera is withdrawn while it is on; the caller must then stop it.
    if (allowed || !cameraOn_)
        return false;
    cameraOn_ = false;
    return true;
}

QString ClassroomPermissions::CameraIcon() const
{
    if (!cameraAllowed_)
        return QStringLiteral("mute_camera.png");
    return cameraOn_ ? QStringLiteral("active_camera.png") : QStringLiteral("camera.png");
}

void ClassroomPermissions::SetMicAllowed(bool allowed)
{
    micAllowed_ = allowed;
    if (!allowed)
        micOn_ = false;
}

ClassroomPermissions::MicStep ClassroomPermissions::MicVolume(int volume) const
{
    if (!micAllowed_ || !micOn_)
        return MicStep::Nothing;
    // Volume 0 means mute, and any other value means unmute.
    return volume != 0 ? MicStep::Unmute : MicStep::Mute;
}

QString ClassroomPermissions::MicIcon(int volume) const
{
    if (!micAllowed_ || !micOn_)
        return QStringLiteral("mute_mic.png");
    return volume != 0 ? QStringLiteral("active_mic.png") : QStringLiteral("mic.png");
}
