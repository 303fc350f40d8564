/*
 * Implements the classroom manager as one process-wide object over the instant-messaging library
 * (ZOL calls), the board library and the audio/video object. A join runs in stages. JoinClassroom
 * joins the group, then JoinGroupDone makes and starts the board. onSLXInit enters the room and
 * starts the devices, and onEnterRoom delivers success. Any stage can fail through
 * FailPendingJoin, which undoes the earlier ones. Each library request carries a KROResultRecord
 * as its user data, and the completion takes the record back to reach the caller's callback.
 * joinSerial_ marks join results that belong to a cancelled join. Received batches pass through
 * ClassroomMessageReader into listeners_.
 */
#include "KROManagerImpl.h"

#include "AppData.h"
#include "AsyncHttpClient.h"
#include "ClassroomMessageReader.h"
#include "ClassroomMessageWriter.h"
#include "NetworkTimeClient.h"
#include "NuvixApi.h"
#include "NuvixKeys.h"
#include "ProcessAvCloud.h"
#include "RecordReport.h"
#include "Slatrix.h"

#include <glog/logging.h>
#include <json/json.h>

#include <chrono>
#include <utility>

namespace {

using nuvix_keys::kConvC2C;
using nuvix_keys::kConvGroup;

// Group join result treated as success by JoinGroupDone.
constexpr int32_t kAlreadyGroupMember = 10013;
// These two quit results are turned into success by OnQuitGroupComplete.
constexpr int32_t kNotGroupMember = 10009;
constexpr int32_t kNoSuchGroup = 10010;
// Audio/video errors that mean the room was not entered.
constexpr int32_t kRoomEntryErrorFirst = -3320;
// The range is inclusive. For example, -3310 fails a pending join, while -3300 and -3321 leave it
// waiting.
constexpr int32_t kRoomEntryErrorLast = -3301;
// What the join reports when the board library gives no controller.
constexpr int32_t kNoBoardController = -1;
constexpr char kNoBoardControllerText[] = "Slatrix controller create failed";
// Tries of the offline record information's time query.
constexpr int32_t kOfflineRecordNtpAttempts = 8;
constexpr char kOfflineRecordSendFailedText[] = "ZOLMsgSendNewMsg() failed.";

bool EndsPendingJoin(SlatrixErrorCode code)
{
    // Only these three board error codes fail a pending join; every other board error is ignored.
    return code == 1 || code == 2 || code == 5;
}

void Report(const KROCallback& callback, KROModule module, int32_t code, const std::string& desc)
{
    // An empty callback is skipped, so requests made without a callback report nothing.
    if (callback)
        callback(module, code, desc);
}

std::string TextOf(const char* text)
{
    // The libraries may hand over null texts; these become empty strings instead of undefined
    // std::string construction.
    return text ? std::string(text) : std::string();
}

std::string WriteCompact(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

// Milliseconds of the monotonic clock, wrapped to 32 bits like a system tick count.
uint32_t TickCountMs()
{
    // The epoch of steady_clock is unspecified, so only differences between ticks mean anything.
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    // The cast keeps the value modulo 2^32. For example, 4294967301 ms becomes 5.
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

int64_t LocalClockMs()
{
    // Milliseconds since the Unix epoch on the system clock, so this follows any change to the
    // local clock.
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
}

}  // namespace

KROManager* GetKROManager()
{
    // Every caller gets the same object.
    return &KROManagerImpl::Instance();
}

KROManagerImpl& KROManagerImpl::Instance()
{
    // A function-local static is built on the first call, with thread-safe initialisation, and
    // destroyed at process exit.
    static KROManagerImpl instance;
    return instance;
}

// Both clients exist from the start. Uninit may later drop the HTTP client, and Init makes it
// again.
KROManagerImpl::KROManagerImpl()
    : timeClient_(std::make_unique<NetworkTimeClient>()),
      httpClient_(std::make_unique<AsyncHttpClient>())
{
}

KROManagerImpl::~KROManagerImpl()
{
    // Nothing of a time query or a report may complete into this object once it is gone.
    timeClient_->CancelAll();
    if (httpClient_)
        httpClient_->Shutdown();
    // On the exit paths that skip Uninit both libraries still hold this object; no
    // receiver, notifier or audio/video callback may reach it once it is gone.
    if (receiverRegistered_) {
        ZOLRemoveRecvNewMsgCallback(&KROManagerImpl::OnReceiveMessages);
        ZOLSetKickedOfflineCallback(nullptr, nullptr);
        ZOLSetUserSigExpiredCallback(nullptr, nullptr);
    }
    // The audio/video object is released along with this manager, after this manager has removed
    // itself from it.
    getVYNCShareInstance()->removeCallback(this);
    destroyVYNCShareInstance();
    // A pending join's callback is dropped here without being called.
    pendingJoin_.reset();
    // Records of requests still outstanding are dropped, so a late completion finds no record and
    // reaches nothing.
    KROResultRecords::Process().DropAll();
}

// ---------------------------------------------------------------- services

void KROManagerImpl::Init(int32_t sdkAppId, KROCallback callback)
{
    // This is kept for the board's authentication and the room parameters of later joins.
    sdkAppId_ = sdkAppId;
    if (!httpClient_)  // shut down by the last Uninit
        httpClient_ = std::make_unique<AsyncHttpClient>();
    // The callbacks get this object as user data. receiverRegistered_ tells the destructor to
    // remove them when Uninit has not.
    ZOLAddRecvNewMsgCallback(&KROManagerImpl::OnReceiveMessages, this);
    ZOLSetKickedOfflineCallback(&KROManagerImpl::OnKickedOffline, this);
    ZOLSetUserSigExpiredCallback(&KROManagerImpl::OnUserSigExpired, this);
    receiverRegistered_ = true;

    Json::Value config(Json::objectValue);
    config["set_config_user_config"]["user_config_is_sync_report"] = true;
    // The setting is sent without a completion, so its result is never seen.
    ZOLSetConfig(WriteCompact(config).c_str(), nullptr, nullptr);

    // The library's log and settings there hold user ids: the folder is the user's
    // alone before the library writes into it.
    if (!platform::MakePrivateUserFolder(QStringLiteral("Zantrel/nuvix")))
        LOG(WARNING) << "The instant-messaging folder cannot be made private";
    const std::string folder = platform::UserDataPath(QStringLiteral("Zantrel/nuvix")).toStdString();
    Json::Value sdkConfig(Json::objectValue);
    sdkConfig["sdk_config_log_file_path"] = folder;
    sdkConfig["sdk_config_config_file_path"] = folder;
    // Sign-extended, as the library's 64-bit id takes the setting's 32-bit value.
    const int32_t code =
        ZOLInit(static_cast<uint64_t>(static_cast<int64_t>(sdkAppId)), WriteCompact(sdkConfig).c_str());

    const std::string boardLog = platform::UserDataPath(QStringLiteral("qelo_student/log/slatrix.log")).toStdString();
    SetSlatrixLogFilePath(boardLog.c_str());

    // From here on, room, user and device events reach this object.
    GetVYNCCloud()->addCallback(this);

    // Only ZOLInit's code decides the report; a folder that cannot be made private is only logged.
    if (code != 0)
        Report(callback, KRO_MODULE_IM, code, "NUVIX init failed");
    else
        Report(callback, KRO_MODULE_IM, 0, "NUVIX init succeed");
}

void KROManagerImpl::Uninit(KROCallback callback)
{
    ZOLRemoveRecvNewMsgCallback(&KROManagerImpl::OnReceiveMessages);
    ZOLSetKickedOfflineCallback(nullptr, nullptr);
    ZOLSetUserSigExpiredCallback(nullptr, nullptr);
    // Cleared so the destructor does not remove the callbacks a second time.
    receiverRegistered_ = false;
    // No timing message may be sent past this point, and no report is left running.
    timeClient_->CancelAll();
    // Until the next Init, JoinGroupDone sends no record report, because it checks this pointer.
    httpClient_.reset();
    const int32_t code = ZOLUninit();
    GetVYNCCloud()->removeCallback(this);
    // The library has dropped every completion still outstanding.
    CancelJoin();
    KROResultRecords::Process().DropAll();
    Report(callback, KRO_MODULE_IM, code, "NUVIX uninit failed");
}

void KROManagerImpl::Login(const std::string& userId, const std::string& userSig, KROCallback callback)
{
    // The id and signature are kept for board authentication, room entry and the sender of built
    // messages.
    userId_ = userId;
    userSig_ = userSig;
    // The record is registered before the request and goes in as the library's user data. If the
    // library refuses at once, Take removes it again, so only the synchronous report below reaches
    // the callback. Every later request uses this pattern.
    KROResultRecord* record = KROResultRecords::Process().Make(this, callback);
    const int32_t code = ZOLLogin(userId_.c_str(), userSig_.c_str(), &KROManagerImpl::OnCommonComplete, record);
    if (code != 0) {
        KROResultRecords::Process().Take(record);
        Report(callback, KRO_MODULE_IM, code, "NUVIX login failed");
    }
}

void KROManagerImpl::Logout(KROCallback callback)
{
    KROResultRecord* record = KROResultRecords::Process().Make(this, callback);
    const int32_t code = ZOLLogout(&KROManagerImpl::OnCommonComplete, record);
    if (code != 0) {
        KROResultRecords::Process().Take(record);
        Report(callback, KRO_MODULE_IM, code, "NUVIX logout failed");
    }
}

void KROManagerImpl::CreateClassroom(int32_t classId, KROCallback callback)
{
    // The decimal class id serves as both the group's id and its name.
    const std::string id = classroom_message_writer::GroupIdOf(classId);
    Json::Value param(Json::objectValue);
    param[nuvix_keys::kCreateGroupId] = id;
    param[nuvix_keys::kCreateGroupType] = 0;
    param[nuvix_keys::kCreateGroupName] = id;
    // The group is created with an empty member list. The type and add option are passed as the
    // numbers given.
    param[nuvix_keys::kCreateGroupMemberArray] = Json::Value(Json::arrayValue);
    param[nuvix_keys::kCreateGroupAddOption] = 2;
    KROResultRecord* record = KROResultRecords::Process().Make(this, callback);
    const int32_t code = ZOLGroupCreate(WriteCompact(param).c_str(), &KROManagerImpl::OnCommonComplete, record);
    if (code != 0) {
        KROResultRecords::Process().Take(record);
        Report(callback, KRO_MODULE_IM, code, "NUVIX create group failed");
    }
}

void KROManagerImpl::DestroyClassroom(int32_t classId, KROCallback callback)
{
    const std::string id = classroom_message_writer::GroupIdOf(classId);
    KROResultRecord* record = KROResultRecords::Process().Make(this, callback);
    const int32_t code = ZOLGroupDelete(id.c_str(), &KROManagerImpl::OnCommonComplete, record);
    if (code != 0) {
        KROResultRecords::Process().Take(record);
        Report(callback, KRO_MODULE_IM, code, "NUVIX destroy group failed");
    }
}

// ---------------------------------------------------------------- join and quit

void KROManagerImpl::JoinClassroom(const KROClassroomOption& option, KROCallback callback)
{
    // A new join replaces one still pending; the board of the old one must not stay
    // behind with callbacks that point at the old option.
    CancelJoin();
    // With false, the old board is torn down without calling Reset on it.
    DestroyBoard(false);

    option_ = option;
    const SlatrixInitParam& board = option.boardInitParam;
    hasRatio_ = board.ratio != nullptr;
    // The caller's board texts are copied into owned strings, and option_ is re-pointed at them,
    // so the texts outlive the caller's buffers. A null text stays null instead of turning into an
    // empty one.
    ratio_ = TextOf(board.ratio);
    hasTextFamily_ = board.textFamily != nullptr;
    textFamily_ = TextOf(board.textFamily);
    option_.boardInitParam.ratio = hasRatio_ ? ratio_.c_str() : nullptr;
    option_.boardInitParam.textFamily = hasTextFamily_ ? textFamily_.c_str() : nullptr;
    option_.boardInitParam.progressEnable = false;
    // In the stored copy, progress is always off and any extra JSON is dropped, whatever the
    // caller set.
    option_.boardInitParam.extraJson = nullptr;
    groupId_ = classroom_message_writer::GroupIdOf(option.classId);
    // A failure before onSLXInit must not exit a room that was never requested.
    roomRequested_ = false;

    // CancelJoin has just advanced joinSerial_, so this record carries the serial of the new join.
    KROResultRecord* record = KROResultRecords::Process().Make(this, callback, joinSerial_);
    const int32_t code = ZOLGroupJoin(groupId_.c_str(), nullptr, &KROManagerImpl::OnJoinGroupComplete, record);
    if (code != 0) {
        KROResultRecords::Process().Take(record);
        Report(callback, KRO_MODULE_IM, code, "NUVIX join group failed");
    }
}

void KROManagerImpl::JoinGroupDone(std::unique_ptr<KROResultRecord> record, int32_t code, const std::string& desc)
{
    // Any CancelJoin after this join's request raises joinSerial_, so its result no longer
    // matches.
    if (record->joinSerial != joinSerial_) {
        // Quit (or a newer join) came first; a group joined after all is left by the
        // quit that followed this join on the same connection.
        LOG(INFO) << "JoinClassroom: group join result " << code << " of a cancelled join dropped";
        return;
    }
    // Being in the group already counts as joined, so for example a repeated join goes on to the
    // board.
    if (code == kAlreadyGroupMember)
        code = 0;
    if (code != 0) {
        // A group join failure goes straight to the caller. Nothing is undone, because nothing
        // beyond the request has happened.
        record->Deliver(KRO_MODULE_IM, code, desc);
        return;
    }

    // The record waits here until onEnterRoom delivers success or FailPendingJoin delivers the
    // failure.
    pendingJoin_ = std::move(record);
    controller_ = CreateSlatrixController(false);
    if (controller_ == nullptr) {
        LOG(ERROR) << "JoinClassroom: the board library gave no controller";
        FailPendingJoin(KRO_MODULE_WHITEBOARD, kNoBoardController, kNoBoardControllerText);
        return;
    }
    // This manager and the caller's board callback are both registered, and DestroyBoard removes
    // both.
    controller_->AddCallback(this);
    if (option_.boardCallback != nullptr)
        controller_->AddCallback(option_.boardCallback);
    SlatrixAuthParam auth;
    auth.sdkAppId = sdkAppId_;
    auth.userId = userId_.c_str();
    auth.userSig = userSig_.c_str();
    // The class id is converted to unsigned, so a negative id wraps, for example -1 to 4294967295.
    controller_->Init(auth, static_cast<uint32_t>(option_.classId), option_.boardInitParam);
    // This runs alongside the join. Its result goes to the event listeners, never to the join's
    // callback.
    SendOfflineRecordInfo();
    if (httpClient_)
        RecordReport::Send(*httpClient_, false, static_cast<uint32_t>(sdkAppId_), userId_, userSig_, groupId_);
}

void KROManagerImpl::onSLXInit()
{
    // A board that starts after its controller was destroyed enters no room.
    if (controller_ == nullptr)
        return;
    VYNCParams params;
    params.sdkAppId = sdkAppId_;
    params.userId = userId_.c_str();
    params.userSig = userSig_.c_str();
    // The room id is the class id converted to unsigned, the same number the board was given.
    params.roomId = static_cast<uint32_t>(option_.classId);
    params.role = 0;
    IVYNCCloud* cloud = GetVYNCCloud();
    cloud->enterRoom(params, VYNCAppSceneVideoCall);
    // Set at once, so that failure, quit and teardown exit the room even before onEnterRoom.
    roomRequested_ = true;
    if (option_.openCamera) {
        // An empty device id keeps the library's current device.
        if (!option_.cameraId.empty())
            cloud->setCurrentCameraDevice(option_.cameraId.c_str());
        cloud->startLocalPreview(option_.previewWindow);
    }
    if (option_.openMic) {
        if (!option_.micId.empty())
            cloud->setCurrentMicDevice(option_.micId.c_str());
        cloud->startLocalAudio();
    }
}

void KROManagerImpl::onEnterRoom(int64_t result)
{
    (void)result;
    // The flag is set on every room entry, also one with no pending join, because ForcedTeardown
    // reads it.
    inRoom_ = true;
    if (!pendingJoin_)
        return;
    const std::unique_ptr<KROResultRecord> record = std::move(pendingJoin_);
    // The join's success reports the whiteboard module with code 0. The record goes out of
    // pendingJoin_ first, so it is delivered only once.
    record->Deliver(KRO_MODULE_WHITEBOARD, 0, "Join classroom success");
}

void KROManagerImpl::onExitRoom(int reason)
{
    (void)reason;
    // The reason is ignored; leaving the room for any reason clears the flag.
    inRoom_ = false;
}

void KROManagerImpl::onError(QVMevokeError errCode, const char* errMsg, void* extraInfo)
{
    (void)extraInfo;
    const int32_t code = errCode;
    // Audio/video errors outside the room-entry range, or with no pending join, are ignored.
    if (pendingJoin_ && code >= kRoomEntryErrorFirst && code <= kRoomEntryErrorLast)
        FailPendingJoin(KRO_MODULE_AV, code, TextOf(errMsg));
}

void KROManagerImpl::onSLXError(SlatrixErrorCode code, const char* msg)
{
    // With no pending join, board errors are ignored.
    if (pendingJoin_ && EndsPendingJoin(code))
        FailPendingJoin(KRO_MODULE_WHITEBOARD, code, TextOf(msg));
}

void KROManagerImpl::onSLXWarning(SlatrixWarningCode code, const char* msg)
{
    (void)code;
    (void)msg;
}

void KROManagerImpl::FailPendingJoin(KROModule module, int32_t code, const std::string& desc)
{
    // pendingJoin_ is empty before the undo steps run. When it was empty already, the failure is
    // only logged.
    const std::unique_ptr<KROResultRecord> record = std::move(pendingJoin_);
    // Nothing of a failed join stays: the room request, the board and the group
    // membership are undone before the caller hears of it (and may join again).
    if (roomRequested_)
        StopDevicesAndExitRoom();
    roomRequested_ = false;
    DestroyBoard(false);
    // The quit goes through QuitGroupQuietly, so the caller hears only the join's failure, not the
    // quit's result.
    QuitGroupQuietly();
    LOG(WARNING) << "JoinClassroom failed: module " << module << " code " << code;
    if (record)
        record->Deliver(module, code, desc);
}

void KROManagerImpl::QuitClassroom(bool clearBoard, KROCallback callback)
{
    // A pending join is dropped without its callback; the quit's callback is the only report the
    // caller gets.
    CancelJoin();
    // The room is always exited here, whether or not it was requested or entered.
    StopDevicesAndExitRoom();
    roomRequested_ = false;
    // clearBoard decides whether the board gets Reset before it is destroyed.
    DestroyBoard(clearBoard);
    KROResultRecord* record = KROResultRecords::Process().Make(this, callback);
    // Not being a member and a missing group come back as success through OnQuitGroupComplete.
    const int32_t code = ZOLGroupQuit(groupId_.c_str(), &KROManagerImpl::OnQuitGroupComplete, record);
    if (code != 0) {
        KROResultRecords::Process().Take(record);
        Report(callback, KRO_MODULE_IM, code, "NUVIX quit group failed");
    }
}

void KROManagerImpl::StopDevicesAndExitRoom()
{
    IVYNCCloud* cloud = GetVYNCCloud();
    // Preview and audio are stopped only when the stored option started them.
    if (option_.openCamera)
        cloud->stopLocalPreview();
    if (option_.openMic)
        cloud->stopLocalAudio();
    cloud->exitRoom();
}

void KROManagerImpl::DestroyBoard(bool reset)
{
    if (controller_ == nullptr)
        return;
    // Reset is called only for a quit that asks to clear the board.
    if (reset)
        controller_->Reset();
    controller_->RemoveCallback(this);
    if (option_.boardCallback != nullptr) {
        controller_->RemoveCallback(option_.boardCallback);
        // The board callback is cleared, so a later DestroyBoard or ForcedTeardown does not remove
        // it again.
        option_.boardCallback = nullptr;
    }
    DestroySlatrixController(&controller_);
    controller_ = nullptr;
}

void KROManagerImpl::QuitGroupQuietly()
{
    // The record has no callback, so the quit's result reaches nobody.
    KROResultRecord* record = KROResultRecords::Process().Make(this, KROCallback());
    const int32_t code = ZOLGroupQuit(groupId_.c_str(), &KROManagerImpl::OnCommonComplete, record);
    if (code != 0) {
        KROResultRecords::Process().Take(record);
        LOG(WARNING) << "JoinClassroom: leaving the group of the failed join refused with " << code;
    }
}

void KROManagerImpl::CancelJoin()
{
    // Every group-join result still outstanding now carries an older serial, and JoinGroupDone
    // drops it.
    ++joinSerial_;
    if (pendingJoin_)
        LOG(INFO) << "JoinClassroom: the pending join was cancelled";
    // A pending record is dropped without its callback being called.
    pendingJoin_.reset();
}

// Unlike QuitClassroom, this neither quits the group nor calls Reset on the board. It exits the
// room only when the room was entered or requested.
void KROManagerImpl::ForcedTeardown(bool kicked)
{
    LOG(WARNING) << (kicked ? "Signed in elsewhere" : "User signature expired") << ": classroom torn down";
    CancelJoin();
    if (controller_ != nullptr) {
        controller_->RemoveCallback(this);
        if (option_.boardCallback != nullptr)
            controller_->RemoveCallback(option_.boardCallback);
        // Cleared even when no controller exists, so no stale board callback outlives the session.
        option_.boardCallback = nullptr;
        DestroySlatrixController(&controller_);
        controller_ = nullptr;
    }
    if (inRoom_ || roomRequested_)
        StopDevicesAndExitRoom();
    roomRequested_ = false;
    // kicked picks the status call: true reaches onKROForceOffline, and false reaches
    // onKROUserSigExpired.
    if (kicked)
        listeners_.ForceOffline();
    else
        listeners_.UserSigExpired();
}

SlatrixController* KROManagerImpl::GetBoardController()
{
    return controller_;
}

IVYNCCloud* KROManagerImpl::GetVYNCCloud()
{
    // This is the same process-wide object that the lesson player uses.
    return ProcessAvCloud();
}

// ---------------------------------------------------------------- messages

void KROManagerImpl::SendNewMessage(const std::string& convId, int convType, const std::string& json,
                                    KROCallback callback, const char* failText)
{
    // failText is used only when the library refuses at once. Later failures carry the library's
    // own text through OnCommonComplete.
    KROResultRecord* record = KROResultRecords::Process().Make(this, callback);
    const int32_t code = ZOLMsgSendNewMsg(convId.c_str(), static_cast<ZOLConvType>(convType), json.c_str(),
                                          &KROManagerImpl::OnCommonComplete, record);
    if (code != 0) {
        KROResultRecords::Process().Take(record);
        Report(callback, KRO_MODULE_IM, code, failText);
    }
}

void KROManagerImpl::SendTextMessage(const std::string& userId, const std::string& text, KROCallback callback)
{
    // The peer's id is the conversation id, and the signed-in user is the sender.
    SendNewMessage(userId, kConvC2C, classroom_message_writer::TextMessage(userId_, userId, kConvC2C, text),
                   std::move(callback), "NUVIX send c2c text message failed");
}

void KROManagerImpl::SendCustomMessage(const std::string& userId, const std::string& data, KROCallback callback)
{
    SendNewMessage(userId, kConvC2C, classroom_message_writer::CustomMessage(userId_, userId, kConvC2C, data),
                   std::move(callback), "NUVIX send c2c custom message failed");
}

void KROManagerImpl::SendMessage(const std::string& userId, const std::string& jsonMsg, KROCallback callback)
{
    // The caller's JSON is sent unchanged, without a sender or time stamp added.
    SendNewMessage(userId, kConvC2C, jsonMsg, std::move(callback), "NUVIX send c2c message failed");
}

void KROManagerImpl::SendGroupTextMessage(const std::string& text, KROCallback callback)
{
    // Group messages go to the group of the latest join.
    SendNewMessage(groupId_, kConvGroup, classroom_message_writer::TextMessage(userId_, groupId_, kConvGroup, text),
                   std::move(callback), "NUVIX send group text message failed");
}

void KROManagerImpl::SendGroupCustomMessage(const std::string& data, KROCallback callback)
{
    SendNewMessage(groupId_, kConvGroup, classroom_message_writer::CustomMessage(userId_, groupId_, kConvGroup, data),
                   std::move(callback), "NUVIX send group custom message failed");
}

void KROManagerImpl::SendGroupMessage(const std::string& jsonMsg, KROCallback callback)
{
    // The library's own text for this failure names the text sender.
    SendNewMessage(groupId_, kConvGroup, jsonMsg, std::move(callback), "NUVIX send group text message failed");
}

void KROManagerImpl::SendOfflineRecordInfo()
{
    KROListenerHub* listeners = &listeners_;
    // The lambda reaches the event listeners through listeners_ itself, not through any caller's
    // callback.
    KROCallback report = [listeners](KROModule, int32_t code, const std::string& desc) {
        listeners->SendOfflineRecordInfoResult(code, desc);
    };
    // The group is copied, so a join started during the time query cannot change where this
    // message goes.
    const std::string groupId = groupId_;
    // The lambda holds this. The destructor and Uninit cancel all time queries, so it never runs
    // on a gone manager.
    timeClient_->QueryNtpTime(option_.ntpServer, kOfflineRecordNtpAttempts,
                              [this, report, groupId](int32_t code, const std::string& text, int64_t networkMs) {
                                  OfflineRecordTimeDone(report, groupId, code, text, networkMs);
                              });
}

void KROManagerImpl::OfflineRecordTimeDone(const KROCallback& report, const std::string& groupId, int32_t code,
                                           const std::string& text, int64_t networkMs)
{
    if (code != 0) {
        LOG(WARNING) << "SendOfflineRecordInfo: time query failed with " << code;
        // A failed time query is reported as the NTP module's result, and no message is sent.
        report(KRO_MODULE_NTP, code, text);
        return;
    }
    // The two local clocks are read only after the network time has arrived, so all three readings
    // sit close together.
    const std::string data = classroom_message_writer::OfflineRecordData(TickCountMs(), LocalClockMs(), networkMs);
    const std::string message = classroom_message_writer::OfflineRecordMessage(groupId, data);
    // A later result of the send, success or failure, also reaches the event listeners through
    // report.
    KROResultRecord* record = KROResultRecords::Process().Make(this, report);
    const int32_t sent =
        ZOLMsgSendNewMsg(groupId.c_str(), kZOLConv_Group, message.c_str(), &KROManagerImpl::OnCommonComplete, record);
    if (sent != 0) {
        KROResultRecords::Process().Take(record);
        report(KRO_MODULE_IM, sent, kOfflineRecordSendFailedText);
    }
}

// ---------------------------------------------------------------- listeners

void KROManagerImpl::AddMessageListener(KROMessageListener* listener)
{
    // Listener management is left entirely to the hub's lists.
    listeners_.Messages().Add(listener);
}

void KROManagerImpl::RemoveMessageListener(KROMessageListener* listener)
{
    listeners_.Messages().Remove(listener);
}

void KROManagerImpl::AddEventListener(KROEventListener* listener)
{
    listeners_.Events().Add(listener);
}

void KROManagerImpl::RemoveEventListener(KROEventListener* listener)
{
    listeners_.Events().Remove(listener);
}

void KROManagerImpl::AddIMStatusListener(KROIMStatusListener* listener)
{
    listeners_.Statuses().Add(listener);
}

void KROManagerImpl::RemoveIMStatusListener(KROIMStatusListener* listener)
{
    listeners_.Statuses().Remove(listener);
}

void KROManagerImpl::onUserExit(const char* userId, int reason)
{
    (void)reason;
    const std::string user = TextOf(userId);
    // A user who leaves is reported as without audio, video and substream, in that order.
    listeners_.UserAudioAvailable(user, false);
    listeners_.UserVideoAvailable(user, false);
    listeners_.UserSubStreamAvailable(user, false);
}

void KROManagerImpl::onUserVideoAvailable(const char* userId, bool available)
{
    listeners_.UserVideoAvailable(TextOf(userId), available);
}

void KROManagerImpl::onUserSubStreamAvailable(const char* userId, bool available)
{
    listeners_.UserSubStreamAvailable(TextOf(userId), available);
}

void KROManagerImpl::onUserAudioAvailable(const char* userId, bool available)
{
    listeners_.UserAudioAvailable(TextOf(userId), available);
}

void KROManagerImpl::onDeviceChange(const char* deviceId, VYNCDeviceType type, VYNCDeviceState state)
{
    listeners_.Device(TextOf(deviceId), type, state);
}

// ---------------------------------------------------------------- library entry points

void KROManagerImpl::OnCommonComplete(int32_t code, const char* desc, const char* json, void* userData)
{
    (void)json;
    const std::unique_ptr<KROResultRecord> record = KROResultRecords::Process().Take(userData);
    // Every completion routed here is reported as the instant-messaging module.
    if (record)
        record->Deliver(KRO_MODULE_IM, code, TextOf(desc));
}

void KROManagerImpl::OnJoinGroupComplete(int32_t code, const char* desc, const char* json, void* userData)
{
    (void)json;
    std::unique_ptr<KROResultRecord> record = KROResultRecords::Process().Take(userData);
    if (record) {
        // The manager comes from the record, not from the library's user data.
        KROManagerImpl* manager = record->manager;
        manager->JoinGroupDone(std::move(record), code, TextOf(desc));
    }
}

void KROManagerImpl::OnQuitGroupComplete(int32_t code, const char* desc, const char* json, void* userData)
{
    (void)json;
    const std::unique_ptr<KROResultRecord> record = KROResultRecords::Process().Take(userData);
    if (!record)
        return;
    // Not (or no longer) a member, or the group is gone: left all the same.
    if (code == kNotGroupMember || code == kNoSuchGroup)
        record->Deliver(KRO_MODULE_IM, 0, std::string());
    else
        record->Deliver(KRO_MODULE_IM, code, TextOf(desc));
}

void KROManagerImpl::OnReceiveMessages(const char* jsonMsgArray, void* userData)
{
    auto* manager = static_cast<KROManagerImpl*>(userData);
    // A reader is built for each batch from the current group and user, so the class-group check
    // and own-id filter follow the latest join and login.
    ClassroomMessageReader(manager->groupId_, manager->userId_).Read(TextOf(jsonMsgArray), manager->listeners_);
}

void KROManagerImpl::OnKickedOffline(void* userData)
{
    // Being signed in elsewhere tears the classroom down and reaches the force-offline listeners.
    static_cast<KROManagerImpl*>(userData)->ForcedTeardown(true);
}

void KROManagerImpl::OnUserSigExpired(void* userData)
{
    // An expired signature gets the same teardown, but reaches the signature-expired listeners
    // instead.
    static_cast<KROManagerImpl*>(userData)->ForcedTeardown(false);
}
