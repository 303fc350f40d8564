/*
 * Holds the classroom manager's three listener lists and forwards each notification to every
 * listener of the fitting list. As the sink of ClassroomMessageReader, it sends message findings
 * to the message listeners and member and classroom findings to the event listeners. It also
 * relays audio/video and device events and the offline record result to the event listeners, and
 * the end of the session to the status listeners.
 */
#include "KROListenerHub.h"

// Each listener gets its own copies of the texts, so that one listener changing
// what it was given cannot change what the next one sees.

void KROListenerHub::TextMessage(const std::string& fromUserId, const std::string& text)
{
    // The person-to-person text goes to onKRORecvTextMessage. Each listener is handed fresh string
    // copies made by the lambda.
    messages_.ForEach(
        [&](KROMessageListener* l) { l->onKRORecvTextMessage(std::string(fromUserId), std::string(text)); });
}

void KROListenerHub::CustomMessage(const std::string& fromUserId, const std::string& data)
{
    messages_.ForEach(
        [&](KROMessageListener* l) { l->onKRORecvCustomMessage(std::string(fromUserId), std::string(data)); });
}

void KROListenerHub::GroupTextMessage(const std::string& fromUserId, const std::string& text)
{
    messages_.ForEach(
        [&](KROMessageListener* l) { l->onKRORecvGroupTextMessage(std::string(fromUserId), std::string(text)); });
}

void KROListenerHub::GroupCustomMessage(const std::string& fromUserId, const std::string& data)
{
    messages_.ForEach(
        [&](KROMessageListener* l) { l->onKRORecvGroupCustomMessage(std::string(fromUserId), std::string(data)); });
}

void KROListenerHub::MemberJoin(const std::vector<std::string>& userIds)
{
    // Joins go to the event listeners, not the message listeners, with one vector copy per
    // listener.
    events_.ForEach([&](KROEventListener* l) { l->onKROMemberJoin(std::vector<std::string>(userIds)); });
}

void KROListenerHub::MemberQuit(const std::vector<std::string>& userIds)
{
    events_.ForEach([&](KROEventListener* l) { l->onKROMemberQuit(std::vector<std::string>(userIds)); });
}

void KROListenerHub::ClassroomDestroy()
{
    // There is nothing to copy, so the lambda captures nothing.
    events_.ForEach([](KROEventListener* l) { l->onKROClassroomDestroy(); });
}

void KROListenerHub::WholeMessage(const std::string& jsonMsgArray)
{
    // The untouched received text goes to onKRORecvMessage, after the batch's other findings.
    messages_.ForEach([&](KROMessageListener* l) { l->onKRORecvMessage(std::string(jsonMsgArray)); });
}

void KROListenerHub::UserVideoAvailable(const std::string& userId, bool available)
{
    events_.ForEach([&](KROEventListener* l) { l->onKROUserVideoAvailable(std::string(userId), available); });
}

void KROListenerHub::UserSubStreamAvailable(const std::string& userId, bool available)
{
    events_.ForEach([&](KROEventListener* l) { l->onKROUserSubStreamAvailable(std::string(userId), available); });
}

void KROListenerHub::UserAudioAvailable(const std::string& userId, bool available)
{
    events_.ForEach([&](KROEventListener* l) { l->onKROUserAudioAvailable(std::string(userId), available); });
}

void KROListenerHub::Device(const std::string& deviceId, VYNCDeviceType type, VYNCDeviceState state)
{
    // The device type and state are passed through as the audio/video library gave them.
    events_.ForEach([&](KROEventListener* l) { l->onKRODevice(std::string(deviceId), type, state); });
}

void KROListenerHub::SendOfflineRecordInfoResult(int32_t code, const std::string& desc)
{
    // Only the code and the text reach the listeners; the KROModule of the result is not part of
    // this call.
    events_.ForEach([&](KROEventListener* l) { l->onKROSendOfflineRecordInfo(code, std::string(desc)); });
}

void KROListenerHub::ForceOffline()
{
    // Status listeners get no arguments. The classroom manager calls this only after its own
    // teardown.
    statuses_.ForEach([](KROIMStatusListener* l) { l->onKROForceOffline(); });
}

void KROListenerHub::UserSigExpired()
{
    statuses_.ForEach([](KROIMStatusListener* l) { l->onKROUserSigExpired(); });
}
