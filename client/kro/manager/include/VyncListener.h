#pragma once

// Relay of the audio/video callbacks to the classroom window. Forwarded to the
// window's slots of the same names: onError and onWarning (code, text; the extra
// argument dropped), onUserEnter, onUserExit, onUserVoiceVolume, onCameraDidReady,
// onMicDidReady and the screen-capture started, paused, resumed and stopped
// states; every other callback is ignored.
//
// On the window's thread the slot is called at once. From another thread the relay
// queues the call with its own copies of the texts and the volume array, so the
// slot never sees the library's memory after the callback has returned.

#include "IVYNCCloudCallback.h"

#include <QObject>
#include <QPointer>

class VyncListener : public QObject, public IVYNCCloudCallback {
    Q_OBJECT

public:
    // target: the window whose slots receive the callbacks (not owned; may be null).
    VyncListener(QObject* target, QObject* parent);

    void onError(QVMevokeError errCode, const char* errMsg, void* extraInfo) override;
    void onWarning(QVMevokeWarning warningCode, const char* warningMsg, void* extraInfo) override;
    void onUserEnter(const char* userId) override;
    void onUserExit(const char* userId, int reason) override;
    void onUserVoiceVolume(VYNCVolumeInfo* userVolumes, uint32_t userVolumesCount, uint32_t totalVolume) override;
    void onCameraDidReady() override;
    void onMicDidReady() override;
    void onScreenCaptureStarted() override;
    void onScreenCapturePaused(int reason) override;
    void onScreenCaptureResumed(int reason) override;
    void onScreenCaptureStoped(int reason) override;

private:
    void ForwardNoArguments(const char* slot);
    void ForwardReason(const char* slot, int reason);

    QPointer<QObject> target_;
};
