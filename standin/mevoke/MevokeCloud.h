#pragma once

#include "IVYNCCloud.h"
#include "MevokeRenderer.h"
#include "MevokeServiceFrame.h"
#include "MevokeTicker.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <json/value.h>

namespace classroom::wire {
class ServiceSession;
struct ServiceReply;
}  // namespace classroom::wire

namespace mevoke {

class MevokeCallbackHub;

// The audio/video object: the room (a connection to the classroom service while
// entering or in a room), the local camera and microphone, the members' streams,
// the views and the volume evaluation. State is guarded by mutex_, which is never
// held while calling out or writing to the socket; callbacks go through the hub.
class MevokeCloud final : public IVYNCCloud {
public:
    MevokeCloud();
    ~MevokeCloud() override;

    void addCallback(IVYNCCloudCallback* callback) override;
    void removeCallback(IVYNCCloudCallback* callback) override;
    void enterRoom(const VYNCParams& params, VYNCAppScene scene) override;
    void exitRoom() override;
    void startLocalPreview(VYNCView view) override;
    void stopLocalPreview() override;
    void startRemoteView(const char* userId, VYNCView view) override;
    void stopRemoteView(const char* userId) override;
    void muteLocalVideo(bool mute) override;
    void setLocalViewFillMode(int mode) override;
    void setRemoteViewFillMode(const char* userId, int mode) override;
    void setLocalViewRotation(int rotation) override;
    void setRemoteViewRotation(const char* userId, int rotation) override;
    void startLocalAudio() override;
    void stopLocalAudio() override;
    void muteLocalAudio(bool mute) override;
    void enableAudioVolumeEvaluation(uint32_t intervalMs) override;
    IVYNCDeviceCollection* getCameraDevicesList() override;
    void setCurrentCameraDevice(const char* deviceId) override;
    IVYNCDeviceCollection* getMicDevicesList() override;
    void setCurrentMicDevice(const char* deviceId) override;
    int getCurrentMicDeviceVolume() override;
    void setCurrentMicDeviceVolume(int volume) override;
    void setCurrentSpeakerVolume(int volume) override;
    void setStreamProfile(int scene, int videoLevel, int audioLevel, int networkLevel) override;
    void startRemoteSubStreamView(const char* userId, VYNCView view) override;
    void stopRemoteSubStreamView(const char* userId) override;
    void setPlaybackMode(int mode) override;

private:
    using Devices = MevokeServiceFrame::Devices;
    enum class Room { None, Entering, InRoom, Exiting };
    enum class Capture { Off, Starting, On };
    struct Remote {
        bool video = false;
        bool audio = false;
        bool screen = false;
        int volume = 0;
    };
    using Link = std::shared_ptr<classroom::wire::ServiceSession>;

    void OnEvent(std::uint64_t serial, const std::string& event, const Json::Value& frame);
    void OnClosed(std::uint64_t serial, bool connected);
    // The handler of the reply to request op on the link of serial.
    std::function<void(const classroom::wire::ServiceReply&)> ReplyHandler(std::uint64_t serial, std::string op);
    void HandleReply(const std::string& op, const classroom::wire::ServiceReply& reply);
    void HandleEvent(const MevokeServiceFrame& frame);
    void ApplyDevices(const MevokeServiceFrame::DeviceLists& devices);
    void StartCapture(bool camera);
    // Under mutex_: sends a request on the current link; false when there is none or
    // it has ended. Sending never waits for the service.
    bool Request(Json::Value body, const char* op);
    void QueuePublish();
    void LeaveRoomLocked(std::vector<Link>& retired);
    // Under mutex_, on a link's reader thread: leaves the room; the link is closed later, off that thread.
    void LeaveRoomFromLink();
    void TickVolumes();
    static std::string RemoteKey(const std::string& userId) { return "remote:" + userId; }
    static std::string SubKey(const std::string& userId) { return "screen:" + userId; }

    std::shared_ptr<MevokeCallbackHub> hub_;
    std::mutex mutex_;
    // Room.
    Room room_ = Room::None;
    std::uint64_t serial_ = 0;  // of the current link; frames of older links are ignored
    Link link_;
    std::vector<Link> retired_;  // closed off the reader thread
    std::string userId_;
    std::uint32_t roomId_ = 0;
    std::chrono::steady_clock::time_point enterStarted_;
    std::map<std::string, Remote> members_;
    int ownVolume_ = 0;
    // Local capture.
    Capture camera_ = Capture::Off;
    Capture mic_ = Capture::Off;
    bool videoMuted_ = false;
    bool audioMuted_ = false;
    bool publishedVideo_ = false;
    bool publishedAudio_ = false;
    // Devices and settings.
    Devices cameras_;
    Devices mics_;
    Devices speakers_;
    std::string currentCamera_;
    std::string currentMic_;
    int micVolume_ = 100;
    int speakerVolume_ = 100;
    std::map<std::string, VYNCView> remoteViews_;
    std::map<std::string, VYNCView> subViews_;
    MevokeRenderer renderer_;
    MevokeTicker ticker_;
};

}  // namespace mevoke
