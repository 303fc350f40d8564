#ifndef VYNC_TYPES_H
#define VYNC_TYPES_H

// Types of the Mevoke audio/video library's interface.

#include <stdint.h>

#if defined(__GNUC__)
#define MEVOKE_API __attribute__((visibility("default")))
#else
#define MEVOKE_API
#endif

// A native window (an X11 window id) that a view draws into.
typedef unsigned long VYNCView;

// Error codes of onError. Any other int value may arrive too: entry refusals are
// -3320 to -3301, the rest are device and connection problems.
enum QVMevokeError : int {
    QVMEVOKE_ERR_NULL = 0,
    QVMEVOKE_ERR_CAMERA_START_FAIL = -1301,
    QVMEVOKE_ERR_MIC_START_FAIL = -1302,
    QVMEVOKE_ERR_CAMERA_OCCUPY = -1316,
    QVMEVOKE_ERR_ROOM_ENTER_FAIL = -3301,
    QVMEVOKE_ERR_ROOM_NETWORK_FAIL = -3308,
    QVMEVOKE_ERR_ROOM_NOT_ENTERED = -3310,
    QVMEVOKE_ERR_ROOM_INVALID_ID = -3316,
    QVMEVOKE_ERR_APP_ID_MISMATCH = -3317,
    QVMEVOKE_ERR_USER_SIG_EXPIRED = -3318,
    QVMEVOKE_ERR_USER_SIG_INVALID = -3319,
};

// Warning codes of onWarning; any other int value may arrive too.
enum QVMevokeWarning : int {
    QVMEVOKE_WARNING_NULL = 0,
    QVMEVOKE_WARNING_VIDEO_FRAME_DROPPED = 1101,
    QVMEVOKE_WARNING_NETWORK_BUSY = 1102,
};

enum VYNCDeviceType : int {
    VYNCDeviceTypeUnknown = -1,
    VYNCDeviceTypeMic = 0,
    VYNCDeviceTypeSpeaker = 1,
    VYNCDeviceTypeCamera = 2,
};

enum VYNCDeviceState : int {
    VYNCDeviceStateAdd = 0,
    VYNCDeviceStateRemove = 1,
    VYNCDeviceStateActive = 2,
};

enum VYNCAppScene : int {
    VYNCAppSceneVideoCall = 0,
    VYNCAppSceneLIVE = 1,
};

// What enterRoom needs; texts are read during the call only.
struct VYNCParams {
    int sdkAppId = 0;
    const char* userId = nullptr;
    const char* userSig = nullptr;
    uint32_t roomId = 0;
    int role = 0;
    const char* privateMapKey = nullptr;  // not used; may be null
    const char* businessInfo = nullptr;   // not used; may be null
};

// One speaker's level in onUserVoiceVolume; userId is empty for the local user.
struct VYNCVolumeInfo {
    const char* userId;
    uint32_t volume;  // 0-100
};

#endif  // VYNC_TYPES_H
