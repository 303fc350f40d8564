/*
 * Keeps the classroom's permission flags and turns them into decisions and icon file names for the
 * window. Drawing permission and the board or screen-share mode together set toolsEnabled_, which
 * gates the undo, redo and size-mark icons. Camera and microphone each pair an allowed flag with
 * an on flag. Withdrawing permission also clears the on flag, and every step or icon method checks
 * permission before the on state.
 */
#include "ClassroomPermissions.h"

namespace {

struct ToolIcons {
    const char* active;
    const char* normal;
    const char* disabled;
};

// Indexed by tool number: 0 pen, 1 erase, 2 circular, 3 rect, 4 line. Each row gives the active,
// normal and muted image names.
constexpr ToolIcons kToolIcons[] = {
    {"active_pen.png", "pen.png", "mute_pen.png"},
    {"active_erase.png", "erase.png", "mute_erase.png"},
    {"active_circular.png", "circular.png", "mute_circular.png"},
    {"active_rect.png", "rect.png", "mute_rect.png"},
    {"active_line.png", "line.png", "mute_line.png"},
};

}  // namespace

void ClassroomPermissions::SetDrawEnabled(bool allowed)
{
    // drawEnabled_ keeps the permission itself, so ShowBoard can restore the tools after a screen
    // share.
    drawEnabled_ = allowed;
    toolsEnabled_ = allowed;
}

void ClassroomPermissions::ShowScreenShare()
{
    screenShare_ = true;
    // The tools go dark while sharing, but drawEnabled_ is kept for ShowBoard.
    toolsEnabled_ = false;
}

void ClassroomPermissions::ShowBoard()
{
    screenShare_ = false;
    toolsEnabled_ = drawEnabled_;
}

ClassroomPermissions::CameraStep ClassroomPermissions::CameraButton() const
{
    if (!cameraAllowed_)
        return CameraStep::Nothing;
    // When allowed, the step is Stop while the camera is on and Request otherwise.
    return cameraOn_ ? CameraStep::Stop : CameraStep::Request;
}

bool ClassroomPermissions::SetCameraAllowed(bool allowed)
{
    cameraAllowed_ = allowed;
    // Returns true only when permission is withdrawn while the camera is on. For example, with the
    // camera on, SetCameraAllowed(false) clears cameraOn_ and gives true, and a second call gives
    // false.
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
    // With the mic allowed and on, volume 0 means Mute and any other value means Unmute.
    return volume != 0 ? MicStep::Unmute : MicStep::Mute;
}

QString ClassroomPermissions::MicIcon(int volume) const
{
    if (!micAllowed_ || !micOn_)
        return QStringLiteral("mute_mic.png");
    return volume != 0 ? QStringLiteral("active_mic.png") : QStringLiteral("mic.png");
}

QString ClassroomPermissions::ToolIcon(int tool, ToolLook look)
{
    // An index outside the table, such as 5 or -1, gives an empty string.
    if (tool < 0 || tool >= static_cast<int>(sizeof(kToolIcons) / sizeof(kToolIcons[0])))
        return QString();
    const ToolIcons& icons = kToolIcons[tool];
    switch (look) {
    case ToolLook::Active:
        return QLatin1String(icons.active);
    case ToolLook::Normal:
        return QLatin1String(icons.normal);
    case ToolLook::Disabled:
        // Disabled, and any other ToolLook value, falls through to the muted image.
        break;
    }
    return QLatin1String(icons.disabled);
}

QString ClassroomPermissions::UndoIcon(bool canUndo) const
{
    // With the tools off, the muted image is returned whatever canUndo says.
    if (!toolsEnabled_)
        return QStringLiteral("mute_undo.png");
    return canUndo ? QStringLiteral("active_undo.png") : QStringLiteral("undo.png");
}

QString ClassroomPermissions::RedoIcon(bool canRedo) const
{
    if (!toolsEnabled_)
        return QStringLiteral("mute_redo.png");
    return canRedo ? QStringLiteral("active_redo.png") : QStringLiteral("redo.png");
}

QString ClassroomPermissions::SizeMarkIcon(bool large) const
{
    if (!toolsEnabled_)
        return large ? QStringLiteral("mute_max_circular.png") : QStringLiteral("mute_min_circular.png");
    return large ? QStringLiteral("max_circular.png") : QStringLiteral("min_circular.png");
}
