#pragma once

// The three listener interfaces of the classroom manager. Every operation has an
// empty default. Texts are valid only during the call.
//
// Listeners are called without any lock of the manager held, so a listener may add
// or remove listeners, or run a modal loop, from inside its call. After
// Remove...Listener has returned, the listener is not called again: a call in
// progress on another thread is waited for (a call in progress on the removing
// thread itself is not). Calls arrive on the GUI thread, except
// onKROSendOfflineRecordInfo for a failed time query or a refused send, which
// arrives on the time query's thread.

#include "VYNCTypes.h"

#include <cstdint>
#include <string>
#include <vector>

class KROEventListener {
public:
    virtual ~KROEventListener() = default;
    virtual void onKROUserVideoAvailable(const std::string& userId, bool available)
    {
        (void)userId;
        (void)available;
    }
    virtual void onKROUserSubStreamAvailable(const std::string& userId, bool available)
    {
        (void)userId;
        (void)available;
    }
    virtual void onKROUserAudioAvailable(const std::string& userId, bool available)
    {
        (void)userId;
        (void)available;
    }
    // Members that joined the class group (the signed-in user left out; may be empty).
    virtual void onKROMemberJoin(const std::vector<std::string>& userIds) { (void)userIds; }
    virtual void onKROMemberQuit(const std::vector<std::string>& userIds) { (void)userIds; }
    // The class group was dissolved.
    virtual void onKROClassroomDestroy() {}
    virtual void onKRODevice(const std::string& deviceId, VYNCDeviceType type, VYNCDeviceState state)
    {
        (void)deviceId;
        (void)type;
        (void)state;
    }
    // Result of SendOfflineRecordInfo.
    virtual void onKROSendOfflineRecordInfo(int32_t code, const std::string& desc)
    {
        (void)code;
        (void)desc;
    }
};

class KROMessageListener {
public:
    virtual ~KROMessageListener() = default;
    virtual void onKRORecvTextMessage(const std::string& fromUserId, const std::string& text)
    {
        (void)fromUserId;
        (void)text;
    }
    virtual void onKRORecvCustomMessage(const std::string& fromUserId, const std::string& data)
    {
        (void)fromUserId;
        (void)data;
    }
    virtual void onKRORecvGroupTextMessage(const std::string& fromUserId, const std::string& text)
    {
        (void)fromUserId;
        (void)text;
    }
    virtual void onKRORecvGroupCustomMessage(const std::string& fromUserId, const std::string& data)
    {
        (void)fromUserId;
        (void)data;
    }
    // The received message array, whole, unless the batch ended with a message of
    // another channel (board data sync, offline record information).
    virtual void onKRORecvMessage(const std::string& jsonMsg) { (void)jsonMsg; }
};

class KROIMStatusListener {
public:
    virtual ~KROIMStatusListener() = default;
    // The account was signed in elsewhere; the classroom has been torn down.
    virtual void onKROForceOffline() {}
    // The user signature expired; the classroom has been torn down.
    virtual void onKROUserSigExpired() {}
};
