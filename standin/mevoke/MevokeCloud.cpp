/*
 * Implements the audio/video object on top of a connection to the classroom service. enterRoom
 * opens a link whose reader thread feeds events into OnEvent and replies into the handlers built
 * by ReplyHandler, and OnClosed reacts when that link ends. Every such handler takes mutex_ and
 * drops anything whose serial no longer matches serial_, so traffic from a room already left never
 * touches the current state. Publish, capture-start and exit requests go out through Request and
 * are answered in HandleReply; without a link, capture is decided locally from the device lists.
 * Results reach the application only as closures posted to the hub, and links are always closed
 * after mutex_ is released.
 */
#include "MevokeCloud.h"

#include "MevokeCallbackHub.h"
#include "MevokeDeviceCollection.h"
#include "MevokeLog.h"
#include "MevokeServiceFrame.h"
#include "wire/ClassroomCodes.h"
#include "LogText.h"
#include "wire/ServiceLog.h"
#include "wire/ServiceSession.h"
#include "wire/Wire.h"

#include <algorithm>

namespace mevoke {

namespace codes = classroom::codes;
namespace wire = classroom::wire;

namespace {

// The text is moved into the closure, so the posted call never refers to the caller's string.
void PostError(MevokeCallbackHub& hub, int code, std::string text)
{
    hub.Post([code, text = std::move(text)](IVYNCCloudCallback& callback) {
        callback.onError(static_cast<QVMevokeError>(code), text.c_str(), nullptr);
    });
}

// Reason 0 is used in this file for exits the user asked for and for normal completion, and 1 for
// a lost connection. Other values come unchanged from the service's ExitRoom frame.
void PostExit(MevokeCallbackHub& hub, int reason)
{
    hub.Post([reason](IVYNCCloudCallback& callback) { callback.onExitRoom(reason); });
}

// Any event other than av_video or av_audio, for example av_screen, is reported as sub stream
// (screen) availability.
void PostAvailability(MevokeCallbackHub& hub, const std::string& event, std::string userId, bool available)
{
    if (event == "av_video") {
        hub.Post([userId, available](IVYNCCloudCallback& c) { c.onUserVideoAvailable(userId.c_str(), available); });
    } else if (event == "av_audio") {
        hub.Post([userId, available](IVYNCCloudCallback& c) { c.onUserAudioAvailable(userId.c_str(), available); });
    } else {
        hub.Post([userId, available](IVYNCCloudCallback& c) { c.onUserSubStreamAvailable(userId.c_str(), available); });
    }
}

// Keeps a volume within 0..100: 150 becomes 100 and -5 becomes 0.
int Clamp(int volume)
{
    return std::clamp(volume, 0, 100);
}

}  // namespace

// Starts with one camera, one microphone and one speaker, with the camera and microphone selected.
// This lets capture succeed offline before the service sends any device lists.
MevokeCloud::MevokeCloud()
    : hub_(MevokeCallbackHub::Create()),
      cameras_({{"camera-0", "Classroom Camera"}}),
      mics_({{"mic-0", "Classroom Microphone"}}),
      speakers_({{"speaker-0", "Classroom Speaker"}}),
      currentCamera_("camera-0"),
      currentMic_("mic-0")
{
}

MevokeCloud::~MevokeCloud()
{
    // The ticker stops first, so TickVolumes cannot post to a hub that is shutting down. The links
    // are then moved out under mutex_ and closed only after it is released. Their reader threads
    // lock mutex_ in OnEvent and OnClosed, so joining them while holding it could deadlock.
    ticker_.Stop();
    hub_->Shutdown();
    std::vector<Link> links;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (link_)
            links.push_back(std::move(link_));
        for (auto& link : retired_)
            links.push_back(std::move(link));
        retired_.clear();
    }
    for (auto& link : links)
        link->Close();  // joins the reader threads
    // The renderer is stopped last, once no reader thread can change views any more.
    renderer_.Stop();
    Log().Write("audio/video object destroyed");
}

void MevokeCloud::addCallback(IVYNCCloudCallback* callback)
{
    hub_->Add(callback);
}

void MevokeCloud::removeCallback(IVYNCCloudCallback* callback)
{
    hub_->Remove(callback);
}

// The reply is tied to the current serial_. An answer that arrives after the room was left or
// entered again is therefore dropped.
bool MevokeCloud::Request(Json::Value body, const char* op)
{
    return link_ && link_->Call(op, std::move(body), ReplyHandler(serial_, op));
}

std::function<void(const wire::ServiceReply&)> MevokeCloud::ReplyHandler(std::uint64_t serial, std::string op)
{
    // Runs on the link's thread. It compares the captured serial with serial_ under mutex_, so
    // replies for a replaced link are ignored and HandleReply always runs with mutex_ held.
    return [this, serial, op = std::move(op)](const wire::ServiceReply& reply) {
        // A link that ends before the answer is handled as a whole in OnClosed.
        if (reply.linkLost)
            return;
        std::lock_guard<std::mutex> lock(mutex_);
        if (serial == serial_)
            HandleReply(op, reply);
    };
}

// Sends av_publish only when the effective state changes; a camera that is On but muted counts as
// no video. The published flags move only when the request was actually sent. After a failed send,
// the next change is compared against the old values and is tried again.
void MevokeCloud::QueuePublish()
{
    // Changes made while Entering are not sent from here. The av_enter reply calls this again once
    // the room is InRoom.
    if (room_ != Room::InRoom)
        return;
    const bool video = camera_ == Capture::On && !videoMuted_;
    const bool audio = mic_ == Capture::On && !audioMuted_;
    if (video == publishedVideo_ && audio == publishedAudio_)
        return;
    Json::Value body(Json::objectValue);
    body["video"] = video;
    body["audio"] = audio;
    if (Request(body, "av_publish")) {
        publishedVideo_ = video;
        publishedAudio_ = audio;
    }
}

// Moves the current link and any parked links into retired for the caller to close outside mutex_.
// It bumps serial_ so late frames and replies of those links are ignored, and hides each member's
// remote and screen view.
void MevokeCloud::LeaveRoomLocked(std::vector<Link>& retired)
{
    if (link_)
        retired.push_back(std::move(link_));
    for (auto& link : retired_)
        retired.push_back(std::move(link));
    retired_.clear();
    room_ = Room::None;
    ++serial_;
    for (const auto& member : members_) {
        renderer_.SetActive(RemoteKey(member.first), false);
        renderer_.SetActive(SubKey(member.first), false);
    }
    members_.clear();
}

// Runs on a link's reader thread, which cannot close its own link because Close joins that thread.
// The links are parked in retired_ until the next enterRoom, exitRoom or the destructor closes
// them.
void MevokeCloud::LeaveRoomFromLink()
{
    std::vector<Link> retired;
    LeaveRoomLocked(retired);
    for (auto& link : retired)
        retired_.push_back(std::move(link));
}

void MevokeCloud::enterRoom(const VYNCParams& params, VYNCAppScene scene)
{
    // A missing or empty user id or signature is refused before any state changes. The error goes
    // out through the hub, and any current room is kept.
    if (params.userId == nullptr || *params.userId == '\0' || params.userSig == nullptr || *params.userSig == '\0') {
        Log().Write("enterRoom refused: user id or signature missing");
        PostError(*hub_, codes::kAvEnterSigInvalid, "user id or user signature missing");
        return;
    }
    std::vector<Link> retired;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (room_ != Room::None)
            LeaveRoomLocked(retired);  // entering elsewhere leaves the old room silently
        // Both link callbacks and the enter reply handler capture this fresh serial, so only this
        // link's traffic is handled.
        const std::uint64_t serial = ++serial_;
        room_ = Room::Entering;
        userId_ = params.userId;
        roomId_ = params.roomId;
        ownVolume_ = 0;
        enterStarted_ = std::chrono::steady_clock::now();
        link_ = std::make_shared<wire::ServiceSession>(
            Log(), codes::kAvEnterNetworkFailed,
            [this, serial](const std::string& event, const Json::Value& frame) { OnEvent(serial, event, frame); },
            [this, serial](bool connected) { OnClosed(serial, connected); });
        // The enter frame announces the current capture state and records it as already published,
        // so QueuePublish later sends only differences. For example, a camera that is already On
        // and unmuted enters with video true.
        publishedVideo_ = camera_ == Capture::On && !videoMuted_;
        publishedAudio_ = mic_ == Capture::On && !audioMuted_;
        Json::Value frame(Json::objectValue);
        frame["sdk_app_id"] = params.sdkAppId;
        frame["user_id"] = params.userId;
        frame["user_sig"] = params.userSig;
        frame["room_id"] = Json::UInt(params.roomId);
        frame["role"] = params.role;
        frame["scene"] = static_cast<int>(scene);
        frame["video"] = publishedVideo_;
        frame["audio"] = publishedAudio_;
        link_->Start("av_enter", std::move(frame), ReplyHandler(serial, "av_enter"), "mevoke-room");
        // Only the room and the escaped user id are logged; the signature is not written.
        Log().Write("entering room %u as %s", params.roomId, common::EscapedForLog(params.userId).c_str());
    }
    // Any old link is closed after mutex_ is released, since Close joins its reader thread.
    for (auto& link : retired)
        link->Close();
}

void MevokeCloud::exitRoom()
{
    std::vector<Link> retired;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Does nothing with no room, and ignores repeated calls while already leaving.
        if (room_ == Room::None || room_ == Room::Exiting)
            return;
        // While still entering, the room is left at once and the exit is reported with reason 0.
        // In a room, av_exit is sent instead, and the exit is reported when its reply arrives or,
        // if the link ends first, in OnClosed.
        if (room_ == Room::Entering) {
            LeaveRoomLocked(retired);
            PostExit(*hub_, 0);
        } else {
            room_ = Room::Exiting;
            Request(Json::Value(Json::objectValue), "av_exit");
        }
        Log().Write("leaving room %u", roomId_);
    }
    for (auto& link : retired)
        link->Close();
}

// A start while the device is already Starting or On is ignored. With a link that is Entering or
// InRoom, the service decides: the answer comes in HandleReply, or OnClosed decides if the link
// ends first. Otherwise the result depends only on whether the local device list is empty.
void MevokeCloud::StartCapture(bool camera)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Capture& state = camera ? camera_ : mic_;
        if (state != Capture::Off)
            return;
        if (link_ && (room_ == Room::Entering || room_ == Room::InRoom)) {
            // While connected the service decides (device list, injected failures).
            state = Capture::Starting;
            Json::Value body(Json::objectValue);
            body["device_id"] = camera ? currentCamera_ : currentMic_;
            Request(body, camera ? "camera_start" : "mic_start");
        } else if ((camera ? cameras_ : mics_).empty()) {
            PostError(*hub_, camera ? codes::kAvCameraStartFailed : codes::kAvMicStartFailed,
                      camera ? "no camera" : "no microphone");
        } else {
            state = Capture::On;
            if (camera) {
                renderer_.SetActive("local", true);
                hub_->Post([](IVYNCCloudCallback& c) { c.onCameraDidReady(); });
            } else {
                hub_->Post([](IVYNCCloudCallback& c) { c.onMicDidReady(); });
            }
        }
    }
}

void MevokeCloud::startLocalPreview(VYNCView view)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The view starts active only if the camera is already On; a camera that turns On later
        // activates the "local" key itself. The label is the user id, or "local" before any room
        // was entered.
        renderer_.SetView("local", view, userId_.empty() ? std::string("local") : userId_, camera_ == Capture::On);
    }
    StartCapture(true);
}

void MevokeCloud::stopLocalPreview()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Setting Off also cancels a pending start: its later reply finds the state no longer
        // Starting and is ignored.
        camera_ = Capture::Off;
        renderer_.RemoveView("local");
        QueuePublish();
    }
}

void MevokeCloud::startRemoteView(const char* userId, VYNCView view)
{
    if (userId == nullptr)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    remoteViews_[userId] = view;
    const auto member = members_.find(userId);
    // Video is drawn only for a known member that currently has video. Later stream events switch
    // the same key on or off.
    renderer_.SetView(RemoteKey(userId), view, userId, member != members_.end() && member->second.video);
}

void MevokeCloud::stopRemoteView(const char* userId)
{
    if (userId == nullptr)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    remoteViews_.erase(userId);
    renderer_.RemoveView(RemoteKey(userId));
}

void MevokeCloud::startRemoteSubStreamView(const char* userId, VYNCView view)
{
    if (userId == nullptr)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    subViews_[userId] = view;
    const auto member = members_.find(userId);
    // Screen views use SubKey, a key separate from the camera view, so a member's camera and
    // screen can be shown together.
    renderer_.SetView(SubKey(userId), view, std::string(userId) + " screen",
                      member != members_.end() && member->second.screen);
}

void MevokeCloud::stopRemoteSubStreamView(const char* userId)
{
    if (userId == nullptr)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    subViews_.erase(userId);
    renderer_.RemoveView(SubKey(userId));
}

void MevokeCloud::muteLocalVideo(bool mute)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        videoMuted_ = mute;
        // Muting only changes what is published. The camera stays On and the local preview keeps
        // drawing.
        QueuePublish();
    }
}

void MevokeCloud::setLocalViewFillMode(int)
{
}

void MevokeCloud::setRemoteViewFillMode(const char*, int)
{
}

void MevokeCloud::setLocalViewRotation(int rotation)
{
    // Renderer calls take the renderer's own lock, so mutex_ is not needed here.
    renderer_.SetRotation("local", rotation);
}

void MevokeCloud::setRemoteViewRotation(const char* userId, int rotation)
{
    if (userId != nullptr)
        renderer_.SetRotation(RemoteKey(userId), rotation);
}

void MevokeCloud::startLocalAudio()
{
    StartCapture(false);
}

void MevokeCloud::stopLocalAudio()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        mic_ = Capture::Off;
        QueuePublish();
    }
}

void MevokeCloud::muteLocalAudio(bool mute)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        audioMuted_ = mute;
        QueuePublish();
    }
}

void MevokeCloud::enableAudioVolumeEvaluation(uint32_t intervalMs)
{
    ticker_.Start(intervalMs, [this] { TickVolumes(); });
}

// Reports the local user first under an empty id, then each member whose audio is available. The
// local volume is 0 while the microphone is not On or is muted. The total is the loudest entry:
// with local 0 and members at 30 and 70, it is 70. The local entry is always present, so
// max_element never sees an empty range.
void MevokeCloud::TickVolumes()
{
    std::vector<std::string> ids;
    std::vector<uint32_t> volumes;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ids.emplace_back();
        volumes.push_back(mic_ == Capture::On && !audioMuted_ ? static_cast<uint32_t>(ownVolume_) : 0u);
        for (const auto& member : members_) {
            if (member.second.audio) {
                ids.push_back(member.first);
                volumes.push_back(static_cast<uint32_t>(member.second.volume));
            }
        }
    }
    const uint32_t total = *std::max_element(volumes.begin(), volumes.end());
    // The closure owns copies of ids and volumes, so the c_str pointers in the info array stay
    // valid during each callback call.
    hub_->Post([ids, volumes, total](IVYNCCloudCallback& callback) {
        std::vector<VYNCVolumeInfo> infos;
        for (std::size_t i = 0; i < ids.size(); ++i)
            infos.push_back(VYNCVolumeInfo{ids[i].c_str(), volumes[i]});
        callback.onUserVoiceVolume(infos.data(), static_cast<uint32_t>(infos.size()), total);
    });
}

IVYNCDeviceCollection* MevokeCloud::getCameraDevicesList()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // The caller gets its own copy of the list and must call release on it; later device changes
    // do not alter it.
    return new MevokeDeviceCollection(cameras_);
}

IVYNCDeviceCollection* MevokeCloud::getMicDevicesList()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return new MevokeDeviceCollection(mics_);
}

void MevokeCloud::setCurrentCameraDevice(const char* deviceId)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A null or unknown id leaves the current camera unchanged and is only logged.
    for (const auto& device : cameras_) {
        if (deviceId != nullptr && device.first == deviceId) {
            currentCamera_ = device.first;
            return;
        }
    }
    Log().Write("setCurrentCameraDevice: unknown camera ignored");
}

void MevokeCloud::setCurrentMicDevice(const char* deviceId)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& device : mics_) {
        if (deviceId != nullptr && device.first == deviceId) {
            currentMic_ = device.first;
            return;
        }
    }
    Log().Write("setCurrentMicDevice: unknown microphone ignored");
}

int MevokeCloud::getCurrentMicDeviceVolume()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return micVolume_;
}

void MevokeCloud::setCurrentMicDeviceVolume(int volume)
{
    std::lock_guard<std::mutex> lock(mutex_);
    micVolume_ = Clamp(volume);
}

void MevokeCloud::setCurrentSpeakerVolume(int volume)
{
    std::lock_guard<std::mutex> lock(mutex_);
    speakerVolume_ = Clamp(volume);
}

void MevokeCloud::setStreamProfile(int, int, int, int)
{
}

void MevokeCloud::setPlaybackMode(int)
{
}

void MevokeCloud::OnEvent(std::uint64_t serial, const std::string& event, const Json::Value& value)
{
    // The frame is parsed before locking, so mutex_ is held only for the serial check and the
    // handling.
    const MevokeServiceFrame frame = MevokeServiceFrame::Read(event, value);
    std::lock_guard<std::mutex> lock(mutex_);
    if (serial != serial_)
        return;
    // Frames the parser rejected are only logged, with the parser's stated problem.
    if (frame.kind == MevokeServiceFrame::Kind::Dropped)
        Log().Write("%s", frame.problem.c_str());
    else
        HandleEvent(frame);
}

void MevokeCloud::HandleReply(const std::string& op, const wire::ServiceReply& reply)
{
    const int code = reply.code;
    const std::string& desc = reply.desc;
    if (op == "av_enter") {
        // Ignored when the entry was abandoned meanwhile, for example by exitRoom while Entering.
        if (room_ != Room::Entering)
            return;
        if (code != codes::kOk) {
            // A refused entry reports only the error; the service ends the connection.
            Log().Write("entry to room %u refused: code %d", roomId_, code);
            LeaveRoomFromLink();
            PostError(*hub_, code, desc);
            return;
        }
        room_ = Room::InRoom;
        // The time is measured from the enterRoom call; a reply arriving 350 ms later reports 350.
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - enterStarted_)
                .count();
        hub_->Post([elapsed](IVYNCCloudCallback& c) { c.onEnterRoom(elapsed); });
        const MevokeServiceFrame frame = MevokeServiceFrame::ReadReplyData(reply.data);
        Log().Write("entered room %u", roomId_);
        // Members already in the room are reported as entering, then each of their available
        // streams, and their views are switched to match. The local user's own entry is skipped.
        for (const MevokeServiceFrame::Member& member : frame.members) {
            const std::string& user = member.userId;
            if (user == userId_)
                continue;
            Remote& remote = members_[user];
            remote.video = member.video;
            remote.audio = member.audio;
            remote.screen = member.screen;
            hub_->Post([user](IVYNCCloudCallback& c) { c.onUserEnter(user.c_str()); });
            if (remote.video)
                PostAvailability(*hub_, "av_video", user, true);
            if (remote.audio)
                PostAvailability(*hub_, "av_audio", user, true);
            if (remote.screen)
                PostAvailability(*hub_, "av_screen", user, true);
            renderer_.SetActive(RemoteKey(user), remote.video);
            renderer_.SetActive(SubKey(user), remote.screen);
        }
        // Volumes apply only to the local user and to known members; unknown ids are dropped.
        for (const auto& [user, volume] : frame.volumes) {
            if (user == userId_)
                ownVolume_ = volume;
            else if (members_.count(user))
                members_[user].volume = volume;
        }
        if (frame.devices)
            ApplyDevices(*frame.devices);
        // Sends any capture change made while Entering, which QueuePublish skipped before InRoom.
        QueuePublish();
    } else if (op == "av_exit") {
        // The reply code is not checked: any answer to av_exit ends the room with reason 0.
        LeaveRoomFromLink();
        PostExit(*hub_, 0);
    } else if (op == "camera_start" || op == "mic_start") {
        const bool camera = op == "camera_start";
        Capture& state = camera ? camera_ : mic_;
        if (state != Capture::Starting)
            return;  // stopped meanwhile
        if (code != codes::kOk) {
            state = Capture::Off;
            Log().Write("%s failed: code %d", camera ? "camera start" : "microphone start", code);
            PostError(*hub_, code, desc);
            return;
        }
        state = Capture::On;
        if (camera) {
            renderer_.SetActive("local", true);
            hub_->Post([](IVYNCCloudCallback& c) { c.onCameraDidReady(); });
        } else {
            hub_->Post([](IVYNCCloudCallback& c) { c.onMicDidReady(); });
        }
        QueuePublish();
    }
}

void MevokeCloud::HandleEvent(const MevokeServiceFrame& frame)
{
    using Kind = MevokeServiceFrame::Kind;
    const std::string& user = frame.userId;
    // Membership and stream events count only in a room. Errors, warnings, device lists, volumes
    // and the service's exit still apply while entering or exiting.
    if ((frame.kind == Kind::UserEnter || frame.kind == Kind::UserExit || frame.kind == Kind::Stream) &&
        room_ != Room::InRoom)
        return;
    switch (frame.kind) {
    case Kind::UserEnter:
        // Creates an entry with every stream off; streams arrive in later Stream frames.
        members_[user];
        hub_->Post([user](IVYNCCloudCallback& c) { c.onUserEnter(user.c_str()); });
        break;
    case Kind::UserExit: {
        members_.erase(user);
        renderer_.SetActive(RemoteKey(user), false);
        renderer_.SetActive(SubKey(user), false);
        const int reason = frame.reason;
        hub_->Post([user, reason](IVYNCCloudCallback& c) { c.onUserExit(user.c_str(), reason); });
        break;
    }
    case Kind::Stream: {
        const bool available = frame.available;
        // A stream for an unknown user creates that member silently, without an onUserEnter.
        Remote& remote = members_[user];
        if (frame.event == "av_video") {
            remote.video = available;
            renderer_.SetActive(RemoteKey(user), available);
        } else if (frame.event == "av_audio") {
            remote.audio = available;
        } else {
            remote.screen = available;
            renderer_.SetActive(SubKey(user), available);
        }
        PostAvailability(*hub_, frame.event, user, available);
        break;
    }
    case Kind::Volumes:
        for (const auto& [id, volume] : frame.volumes) {
            if (id == userId_)
                ownVolume_ = volume;
            else if (members_.count(id))
                members_[id].volume = volume;
        }
        break;
    case Kind::Error:
        PostError(*hub_, frame.code, frame.text);
        break;
    case Kind::Warning: {
        const int code = frame.code;
        const std::string text = frame.text;
        hub_->Post([code, text](IVYNCCloudCallback& c) {
            c.onWarning(static_cast<QVMevokeWarning>(code), text.c_str(), nullptr);
        });
        break;
    }
    case Kind::Devices:
        ApplyDevices(*frame.devices);
        break;
    case Kind::ExitRoom: {
        // The service ended the room, and its reason is passed on unchanged.
        LeaveRoomFromLink();
        PostExit(*hub_, frame.reason);
        break;
    }
    case Kind::Dropped:
    case Kind::Reply:
        break;
    }
}

// Applies only the lists the frame carries. For each list, ids that disappeared are reported
// removed, new ids are reported added, and then the list is replaced. If the selected camera or
// microphone is gone, the first remaining device is chosen, or none. Example: cameras {a,b}
// becoming {b,c} reports a removed and c added, and moves a selection of a to b. Speakers have no
// selection.
void MevokeCloud::ApplyDevices(const MevokeServiceFrame::DeviceLists& devices)
{
    struct Kind {
        const std::optional<Devices>* given;
        Devices* list;
        VYNCDeviceType type;
        std::string* current;
    };
    for (const Kind& kind : {Kind{&devices.cameras, &cameras_, VYNCDeviceTypeCamera, &currentCamera_},
                             Kind{&devices.mics, &mics_, VYNCDeviceTypeMic, &currentMic_},
                             Kind{&devices.speakers, &speakers_, VYNCDeviceTypeSpeaker, nullptr}}) {
        if (!*kind.given)
            continue;
        const Devices& updated = **kind.given;
        auto contains = [](const Devices& list, const std::string& id) {
            return std::any_of(list.begin(), list.end(), [&](const auto& device) { return device.first == id; });
        };
        for (const auto& device : *kind.list) {
            if (!contains(updated, device.first)) {
                const std::string id = device.first;
                const VYNCDeviceType type = kind.type;
                hub_->Post(
                    [id, type](IVYNCCloudCallback& c) { c.onDeviceChange(id.c_str(), type, VYNCDeviceStateRemove); });
            }
        }
        for (const auto& device : updated) {
            if (!contains(*kind.list, device.first)) {
                const std::string id = device.first;
                const VYNCDeviceType type = kind.type;
                hub_->Post(
                    [id, type](IVYNCCloudCallback& c) { c.onDeviceChange(id.c_str(), type, VYNCDeviceStateAdd); });
            }
        }
        *kind.list = updated;
        if (kind.current != nullptr && !contains(updated, *kind.current))
            *kind.current = updated.empty() ? std::string() : updated.front().first;
    }
}

// Closes of replaced links fail the serial check, because LeaveRoomLocked bumped serial_. The room
// state is read before leaving so the report fits it. While entering, a network failure is
// reported, telling a lost connection from one never made. In a room the exit has reason 1, and
// while exiting it has reason 0.
void MevokeCloud::OnClosed(std::uint64_t serial, bool connected)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (serial != serial_)
        return;
    const Room room = room_;
    LeaveRoomFromLink();
    if (room == Room::Entering) {
        Log().Write(connected ? "connection to the classroom service lost while entering"
                              : "cannot reach the classroom service");
        PostError(*hub_, codes::kAvEnterNetworkFailed,
                  connected ? "connection to the classroom service lost" : "cannot reach the classroom service");
    } else if (room == Room::InRoom) {
        Log().Write("connection to the classroom service lost; left the room");
        PostExit(*hub_, 1);
    } else if (room == Room::Exiting) {
        PostExit(*hub_, 0);
    }
    // Captures the service never answered for are decided here.
    for (bool camera : {true, false}) {
        Capture& state = camera ? camera_ : mic_;
        if (state != Capture::Starting)
            continue;
        // Decided the same way as an offline StartCapture: with no device it fails, otherwise it
        // turns On.
        if ((camera ? cameras_ : mics_).empty()) {
            state = Capture::Off;
            PostError(*hub_, camera ? codes::kAvCameraStartFailed : codes::kAvMicStartFailed,
                      camera ? "no camera" : "no microphone");
        } else {
            state = Capture::On;
            if (camera)
                renderer_.SetActive("local", true);
            hub_->Post([camera](IVYNCCloudCallback& c) {
                if (camera)
                    c.onCameraDidReady();
                else
                    c.onMicDidReady();
            });
        }
    }
}

}  // namespace mevoke
