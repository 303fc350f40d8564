#ifndef IVYNC_CLOUD_CALLBACK_H
#define IVYNC_CLOUD_CALLBACK_H

#include "VYNCTypes.h"

// Callbacks of the audio/video object. They run on the GUI thread (from a source on
// the GLib default main context), never inside the call that caused them. Texts and
// arrays are valid only during the callback. Every operation has an empty default;
// the order of the operations is part of the interface, unused positions are reserved.
class IVYNCCloudCallback {
public:
    virtual ~IVYNCCloudCallback() {}
    // An error; codes -3320 to -3301 mean the room was not entered.
    virtual void onError(QVMevokeError /*errCode*/, const char* /*errMsg*/, void* /*extraInfo*/) {}
    virtual void onWarning(QVMevokeWarning /*warningCode*/, const char* /*warningMsg*/, void* /*extraInfo*/) {}
    // The room has been entered (after enterRoom); the value is the time it took in ms.
    virtual void onEnterRoom(int64_t /*result*/) {}
    // The room has been left (after exitRoom, or reason 1 connection lost, 2 entered elsewhere).
    virtual void onExitRoom(int /*reason*/) {}
    virtual void onReserved05() {}
    virtual void onReserved06() {}
    virtual void onReserved07() {}
    // Another member entered / left the room.
    virtual void onUserEnter(const char* /*userId*/) {}
    virtual void onUserExit(const char* /*userId*/, int /*reason*/) {}
    // Another member's camera, screen-share and microphone streams became (un)available.
    virtual void onUserVideoAvailable(const char* /*userId*/, bool /*available*/) {}
    virtual void onUserSubStreamAvailable(const char* /*userId*/, bool /*available*/) {}
    virtual void onUserAudioAvailable(const char* /*userId*/, bool /*available*/) {}
    // Speaking levels at the evaluation interval: the local user (empty id) first, then each member whose microphone is published; total is the loudest.
    virtual void onUserVoiceVolume(VYNCVolumeInfo* /*userVolumes*/, uint32_t /*userVolumesCount*/,
                                   uint32_t /*totalVolume*/)
    {
    }
    virtual void onReserved14() {}
    virtual void onReserved15() {}
    virtual void onReserved16() {}
    virtual void onReserved17() {}
    virtual void onReserved18() {}
    virtual void onReserved19() {}
    virtual void onReserved20() {}
    virtual void onReserved21() {}
    virtual void onReserved22() {}
    virtual void onReserved23() {}
    virtual void onReserved24() {}
    // The local camera / microphone started after startLocalPreview / startLocalAudio.
    virtual void onCameraDidReady() {}
    virtual void onMicDidReady() {}
    // A device appeared or disappeared.
    virtual void onDeviceChange(const char* /*deviceId*/, VYNCDeviceType /*type*/, VYNCDeviceState /*state*/) {}
    virtual void onReserved28() {}
    virtual void onReserved29() {}
    virtual void onReserved30() {}
    virtual void onReserved31() {}
    virtual void onReserved32() {}
    virtual void onReserved33() {}
    virtual void onReserved34() {}
    virtual void onReserved35() {}
    // Screen capture states (this library never captures the screen).
    virtual void onScreenCaptureCovered() {}
    virtual void onScreenCaptureStarted() {}
    virtual void onScreenCapturePaused(int /*reason*/) {}
    virtual void onScreenCaptureResumed(int /*reason*/) {}
    virtual void onScreenCaptureStoped(int /*reason*/) {}
};

#endif  // IVYNC_CLOUD_CALLBACK_H
