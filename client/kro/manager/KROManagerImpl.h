#pragma once

// The one implementation of KROManager (see KROManager.h for what callers may rely
// on). Internal to classvue_kro; callers use GetKROManager().
//
// Everything but the listener lists and the outstanding result records lives on
// the GUI thread: the libraries deliver their completions, notifications and
// callbacks there, and the board library delivers its events there. The offline
// record information's time-query completion runs on the query's thread and uses
// only those two and its own copy of the group id.

#include "IVYNCCloudCallback.h"
#include "KROListenerHub.h"
#include "KROManager.h"
#include "KROResultRecords.h"
#include "SlatrixCallback.h"

#include <cstdint>
#include <memory>
#include <string>

class AsyncHttpClient;
class NetworkTimeClient;

class KROManagerImpl : public KROManager, public IVYNCCloudCallback, public SlatrixCallback {
public:
    static KROManagerImpl& Instance();

    KROManagerImpl();
    // Unregisters from both libraries (the exit paths that skip Uninit leave them
    // running), ends the time query and the HTTP exchanges still running and
    // destroys the audio/video object; leaves the instant-messaging library and any
    // board controller alone.
    ~KROManagerImpl() override;
    KROManagerImpl(const KROManagerImpl&) = delete;
    KROManagerImpl& operator=(const KROManagerImpl&) = delete;

    void Init(int32_t sdkAppId, KROCallback callback) override;
    void Uninit(KROCallback callback) override;
    void Login(const std::string& userId, const std::string& userSig, KROCallback callback) override;
    void Logout(KROCallback callback) override;
    void CreateClassroom(int32_t classId, KROCallback callback) override;
    void DestroyClassroom(int32_t classId, KROCallback callback) override;
    void JoinClassroom(const KROClassroomOption& option, KROCallback callback) override;
    void QuitClassroom(bool clearBoard, KROCallback callback) override;
    void SendTextMessage(const std::string& userId, const std::string& text, KROCallback callback) override;
    void SendCustomMessage(const std::string& userId, const std::string& data, KROCallback callback) override;
    void SendMessage(const std::string& userId, const std::string& jsonMsg, KROCallback callback) override;
    void SendGroupTextMessage(const std::string& text, KROCallback callback) override;
    void SendGroupCustomMessage(const std::string& data, KROCallback callback) override;
    void SendGroupMessage(const std::string& jsonMsg, KROCallback callback) override;
    SlatrixController* GetBoardController() override;
    IVYNCCloud* GetVYNCCloud() override;
    void AddMessageListener(KROMessageListener* listener) override;
    void RemoveMessageListener(KROMessageListener* listener) override;
    void AddEventListener(KROEventListener* listener) override;
    void RemoveEventListener(KROEventListener* listener) override;
    void AddIMStatusListener(KROIMStatusListener* listener) override;
    void RemoveIMStatusListener(KROIMStatusListener* listener) override;
    void SendOfflineRecordInfo() override;

    // IVYNCCloudCallback
    void onError(QVMevokeError errCode, const char* errMsg, void* extraInfo) override;
    void onEnterRoom(int64_t result) override;
    void onExitRoom(int reason) override;
    void onUserExit(const char* userId, int reason) override;
    void onUserVideoAvailable(const char* userId, bool available) override;
    void onUserSubStreamAvailable(const char* userId, bool available) override;
    void onUserAudioAvailable(const char* userId, bool available) override;
    void onDeviceChange(const char* deviceId, VYNCDeviceType type, VYNCDeviceState state) override;

    // SlatrixCallback
    void onSLXError(SlatrixErrorCode code, const char* msg) override;
    void onSLXWarning(SlatrixWarningCode code, const char* msg) override;
    void onSLXInit() override;

private:
    // Completions, receiver and notifiers handed to the instant-messaging library.
    static void OnCommonComplete(int32_t code, const char* desc, const char* json, void* userData);
    static void OnJoinGroupComplete(int32_t code, const char* desc, const char* json, void* userData);
    static void OnQuitGroupComplete(int32_t code, const char* desc, const char* json, void* userData);
    static void OnReceiveMessages(const char* jsonMsgArray, void* userData);
    static void OnKickedOffline(void* userData);
    static void OnUserSigExpired(void* userData);

    void JoinGroupDone(std::unique_ptr<KROResultRecord> record, int32_t code, const std::string& desc);
    // Ends the pending join with a failure: undoes the room, the board and the group,
    // then reports.
    void FailPendingJoin(KROModule module, int32_t code, const std::string& desc);
    void StopDevicesAndExitRoom();
    // Removes both board callbacks (the option's is forgotten) and destroys the board.
    void DestroyBoard(bool reset);
    // Leaves the class group without telling anyone the result.
    void QuitGroupQuietly();
    // Drops the pending join and makes every group-join result still outstanding stale.
    void CancelJoin();
    void ForcedTeardown(bool kicked);
    // Sends one message JSON; failText is reported when the library refuses the call.
    void SendNewMessage(const std::string& convId, int convType, const std::string& json, KROCallback callback,
                        const char* failText);
    // The time query's completion (on its thread): sends the timing message to the
    // group, or reports the failed query.
    void OfflineRecordTimeDone(const KROCallback& report, const std::string& groupId, int32_t code,
                               const std::string& text, int64_t networkMs);

    std::unique_ptr<KROResultRecord> pendingJoin_;
    std::uint64_t joinSerial_ = 0;  // the join whose group-join result still counts
    int32_t sdkAppId_ = 0;
    std::string userId_;
    std::string userSig_;
    bool inRoom_ = false;
    bool roomRequested_ = false;  // the pending join has asked for the room

    // The manager's copy of the join option; the board start values point into
    // ratio_ and textFamily_.
    KROClassroomOption option_;
    std::string groupId_;
    std::string ratio_;
    std::string textFamily_;
    bool hasRatio_ = false;
    bool hasTextFamily_ = false;

    SlatrixController* controller_ = nullptr;
    KROListenerHub listeners_;
    bool receiverRegistered_ = false;

    // The offline record information's time queries and the record report's POSTs
    // run on these clients' own threads; Uninit and the destructor end them.
    std::unique_ptr<NetworkTimeClient> timeClient_;
    std::unique_ptr<AsyncHttpClient> httpClient_;
};
