#pragma once

// The classroom manager's three listener lists and the notifications made on them.
// Thread-safe: any thread may add, remove and notify (see ListenerList for when a
// removed listener stops being called).

#include "ClassroomMessageSink.h"
#include "KROListeners.h"
#include "ListenerList.h"

class KROListenerHub : public ClassroomMessageSink {
public:
    ListenerList<KROMessageListener>& Messages() { return messages_; }
    ListenerList<KROEventListener>& Events() { return events_; }
    ListenerList<KROIMStatusListener>& Statuses() { return statuses_; }

    // The receive path's findings, to the message and event listeners.
    void TextMessage(const std::string& fromUserId, const std::string& text) override;
    void CustomMessage(const std::string& fromUserId, const std::string& data) override;
    void GroupTextMessage(const std::string& fromUserId, const std::string& text) override;
    void GroupCustomMessage(const std::string& fromUserId, const std::string& data) override;
    void MemberJoin(const std::vector<std::string>& userIds) override;
    void MemberQuit(const std::vector<std::string>& userIds) override;
    void ClassroomDestroy() override;
    void WholeMessage(const std::string& jsonMsgArray) override;

    // Audio/video events, to the event listeners.
    void UserVideoAvailable(const std::string& userId, bool available);
    void UserSubStreamAvailable(const std::string& userId, bool available);
    void UserAudioAvailable(const std::string& userId, bool available);
    void Device(const std::string& deviceId, VYNCDeviceType type, VYNCDeviceState state);
    void SendOfflineRecordInfoResult(int32_t code, const std::string& desc);

    // End of the instant-messaging session, to the status listeners.
    void ForceOffline();
    void UserSigExpired();

private:
    ListenerList<KROMessageListener> messages_;
    ListenerList<KROEventListener> events_;
    ListenerList<KROIMStatusListener> statuses_;
};
