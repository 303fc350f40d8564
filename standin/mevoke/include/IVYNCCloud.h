#ifndef IVYNC_CLOUD_H
#define IVYNC_CLOUD_H

#include "IVYNCCloudCallback.h"
#include "IVYNCDeviceCollection.h"
#include "VYNCTypes.h"

// The process-wide audio/video object of the Mevoke library. Operations may be called
// from any thread (the client uses its GUI thread) and never block on the network;
// results arrive through IVYNCCloudCallback. The order of the operations is part of
// the interface; unused positions are reserved.
class IVYNCCloud {
protected:
    virtual ~IVYNCCloud() {}

public:
    // Registers a callback (null and duplicates are ignored); any thread.
    virtual void addCallback(IVYNCCloudCallback* callback) = 0;
    // After it returns, the callback is not called again.
    virtual void removeCallback(IVYNCCloudCallback* callback) = 0;
    // Connects to the classroom service and enters roomId; onEnterRoom follows, or only
    // onError with a code in -3320..-3301 when the entry is refused. Entering while in a
    // room leaves that room first (without onExitRoom).
    virtual void enterRoom(const VYNCParams& params, VYNCAppScene scene) = 0;
    // Leaves the room; onExitRoom(0) follows when there was a room.
    virtual void exitRoom() = 0;
    virtual void reserved05() {}
    virtual void reserved06() {}
    virtual void reserved07() {}
    // Starts the camera and draws its frames into view: onCameraDidReady, or onError
    // -1301 (no camera / failed) or -1316 (in use). Published to the room unless muted.
    virtual void startLocalPreview(VYNCView view) = 0;
    virtual void stopLocalPreview() = 0;
    // Draws userId's camera stream into view while it is available.
    virtual void startRemoteView(const char* userId, VYNCView view) = 0;
    virtual void stopRemoteView(const char* userId) = 0;
    virtual void reserved12() {}
    // Stops (true) or resumes publishing the camera stream; the members see it.
    virtual void muteLocalVideo(bool mute) = 0;
    virtual void reserved14() {}
    virtual void reserved15() {}
    // Fill mode of the local view (0 fill, 1 fit).
    virtual void setLocalViewFillMode(int mode) = 0;
    virtual void setRemoteViewFillMode(const char* userId, int mode) = 0;
    // View rotation 0-3 (quarter turns).
    virtual void setLocalViewRotation(int rotation) = 0;
    virtual void setRemoteViewRotation(const char* userId, int rotation) = 0;
    virtual void reserved20() {}
    virtual void reserved21() {}
    virtual void reserved22() {}
    virtual void reserved23() {}
    virtual void reserved24() {}
    virtual void reserved25() {}
    // Starts the microphone: onMicDidReady, or onError -1302. Published unless muted.
    virtual void startLocalAudio() = 0;
    virtual void stopLocalAudio() = 0;
    virtual void muteLocalAudio(bool mute) = 0;
    virtual void reserved29() {}
    virtual void reserved30() {}
    // onUserVoiceVolume every intervalMs (0 stops it).
    virtual void enableAudioVolumeEvaluation(uint32_t intervalMs) = 0;
    // The cameras known now; the caller releases the collection.
    virtual IVYNCDeviceCollection* getCameraDevicesList() = 0;
    // Selects a camera by its id; an unknown id is ignored.
    virtual void setCurrentCameraDevice(const char* deviceId) = 0;
    virtual void reserved34() {}
    virtual IVYNCDeviceCollection* getMicDevicesList() = 0;
    virtual void setCurrentMicDevice(const char* deviceId) = 0;
    virtual void reserved37() {}
    // Microphone and speaker volumes 0-100 (values outside are clamped).
    virtual int getCurrentMicDeviceVolume() = 0;
    virtual void setCurrentMicDeviceVolume(int volume) = 0;
    virtual void reserved40() {}
    virtual void reserved41() {}
    virtual void reserved42() {}
    virtual void reserved43() {}
    virtual void setCurrentSpeakerVolume(int volume) = 0;
    // Stream profile of a joined member (kept; no visible effect in this library).
    virtual void setStreamProfile(int scene, int videoLevel, int audioLevel, int networkLevel) = 0;
    virtual void reserved46() {}
    // Draws userId's screen-share stream into view while it is available.
    virtual void startRemoteSubStreamView(const char* userId, VYNCView view) = 0;
    virtual void stopRemoteSubStreamView(const char* userId) = 0;
    virtual void reserved49() {}
    virtual void reserved50() {}
    virtual void reserved51() {}
    virtual void reserved52() {}
    virtual void reserved53() {}
    virtual void reserved54() {}
    virtual void reserved55() {}
    virtual void reserved56() {}
    virtual void reserved57() {}
    virtual void reserved58() {}
    virtual void reserved59() {}
    virtual void reserved60() {}
    virtual void reserved61() {}
    virtual void reserved62() {}
    virtual void reserved63() {}
    virtual void reserved64() {}
    virtual void reserved65() {}
    virtual void reserved66() {}
    virtual void reserved67() {}
    virtual void reserved68() {}
    virtual void reserved69() {}
    virtual void reserved70() {}
    virtual void reserved71() {}
    virtual void reserved72() {}
    virtual void reserved73() {}
    virtual void reserved74() {}
    virtual void reserved75() {}
    virtual void reserved76() {}
    virtual void reserved77() {}
    virtual void reserved78() {}
    virtual void reserved79() {}
    virtual void reserved80() {}
    virtual void reserved81() {}
    virtual void reserved82() {}
    virtual void reserved83() {}
    virtual void reserved84() {}
    virtual void reserved85() {}
    virtual void reserved86() {}
    virtual void reserved87() {}
    virtual void reserved88() {}
    // Playback mode of a joined member (kept; no visible effect in this library).
    virtual void setPlaybackMode(int mode) = 0;
};

// The process-wide object, made on first use. Thread-safe.
MEVOKE_API IVYNCCloud* getVYNCShareInstance();
// Destroys it: stops and joins its threads, drops callbacks not yet delivered. The next
// getVYNCShareInstance makes a new one.
MEVOKE_API void destroyVYNCShareInstance();

#endif  // IVYNC_CLOUD_H
