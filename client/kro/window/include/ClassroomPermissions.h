#pragma once

// What the student may do in the classroom and what runs: drawing, camera and
// microphone, as the teacher grants them and the devices report. Holds no widget;
// the classroom window asks it what to show and which device to start or stop.
//
// Drawing: the teacher's permission (drawEnabled) and whether the tools look
// usable. While the teacher's screen share is in front the tools look disabled but
// the permission stays; a new permission applies to the tools at once, whichever
// page is in front.
// Camera: allowed at start and off; on only once the camera has reported ready.
// Microphone: allowed at start and off until it reports ready; muted by the volume
// handle at 0 only while it is on and allowed.
// Icons: the camera, microphone and board-tool icons are named here alone.

#include <QString>

class ClassroomPermissions {
public:
    enum class CameraStep { Nothing, Request, Stop };
    enum class MicStep { Nothing, Mute, Unmute };

    // Drawing.
    void SetDrawEnabled(bool allowed);
    void ShowScreenShare();
    void ShowBoard();
    bool DrawEnabled() const { return drawEnabled_; }
    bool ToolsEnabled() const { return toolsEnabled_; }
    bool ScreenShareShown() const { return screenShare_; }
    // How a board tool's button looks; tool is the tool group's id 0-4 (pen, eraser,
    // ellipse, rectangle, line). Undo and redo look active while available, the
    // size marks as the tools do.
    enum class ToolLook { Active, Normal, Disabled };
    static QString ToolIcon(int tool, ToolLook look);
    QString UndoIcon(bool canUndo) const;
    QString RedoIcon(bool canRedo) const;
    QString SizeMarkIcon(bool large) const;

    // Camera. CameraButton tells what a press of the camera button does.
    CameraStep CameraButton() const;
    // The camera reports ready: on, unless the teacher withdrew it while it was
    // starting; then it stays off and false says it must be stopped.
    bool CameraReady()
    {
        cameraOn_ = cameraAllowed_;
        return cameraOn_;
    }
    void CameraStopped() { cameraOn_ = false; }
    // Returns true when a running camera must be stopped (and counts it as off).
    bool SetCameraAllowed(bool allowed);
    bool CameraAllowed() const { return cameraAllowed_; }
    bool CameraOn() const { return cameraOn_; }
    QString CameraIcon() const;

    // Microphone. MicVolume tells whether the new volume (0-100) mutes or unmutes.
    void MicReady() { micOn_ = true; }
    void MicStopped() { micOn_ = false; }
    void SetMicAllowed(bool allowed);
    MicStep MicVolume(int volume) const;
    bool MicAllowed() const { return micAllowed_; }
    bool MicOn() const { return micOn_; }
    QString MicIcon(int volume) const;

private:
    bool drawEnabled_ = false;
    bool toolsEnabled_ = false;
    bool screenShare_ = false;
    bool cameraAllowed_ = true;
    bool cameraOn_ = false;
    bool micAllowed_ = true;
    bool micOn_ = false;
};
