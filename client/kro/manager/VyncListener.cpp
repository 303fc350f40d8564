/*
 * Relays audio/video callbacks to the target window's slots of the same names. Each handler first
 * copies the library's texts into owned strings. It then hands a lambda to relay::OnTargetThread.
 * By the time the lambda runs it is already on the target's thread, so it calls the slot with a
 * direct connection. Slot texts are the c_str() of the lambda's own copies, so they stay valid
 * only while the slot runs.
 */
#include "VyncListener.h"

#include "RelayForward.h"

#include <QMetaObject>

#include <string>
#include <vector>

namespace {

// A null text becomes an empty string, so a slot never receives a null pointer for a text from
// these relays.
std::string TextOf(const char* text)
{
    return text ? std::string(text) : std::string();
}

}  // namespace

VyncListener::VyncListener(QObject* target, QObject* parent) : QObject(parent), target_(target)
{
    relay::RegisterMetaTypes();
}

void VyncListener::onError(QVMevokeError errCode, const char* errMsg, void* extraInfo)
{
    (void)extraInfo;
    // errCode and the copied text are captured by value because the lambda may run later from the
    // target's event queue, after the library's errMsg is gone.
    relay::OnTargetThread(target_, [errCode, text = TextOf(errMsg)](QObject* target) {
        relay::CheckInvoked(QMetaObject::invokeMethod(target, "onError", Qt::DirectConnection,
                                                      Q_ARG(QVMevokeError, errCode), Q_ARG(const char*, text.c_str())),
                            target, "onError");
    });
}

void VyncListener::onWarning(QVMevokeWarning warningCode, const char* warningMsg, void* extraInfo)
{
    (void)extraInfo;
    relay::OnTargetThread(target_, [warningCode, text = TextOf(warningMsg)](QObject* target) {
        relay::CheckInvoked(QMetaObject::invokeMethod(target, "onWarning", Qt::DirectConnection,
                                                      Q_ARG(QVMevokeWarning, warningCode),
                                                      Q_ARG(const char*, text.c_str())),
                            target, "onWarning");
    });
}

void VyncListener::onUserEnter(const char* userId)
{
    relay::OnTargetThread(target_, [user = TextOf(userId)](QObject* target) {
        relay::CheckInvoked(
            QMetaObject::invokeMethod(target, "onUserEnter", Qt::DirectConnection, Q_ARG(const char*, user.c_str())),
            target, "onUserEnter");
    });
}

void VyncListener::onUserExit(const char* userId, int reason)
{
    relay::OnTargetThread(target_, [user = TextOf(userId), reason](QObject* target) {
        relay::CheckInvoked(QMetaObject::invokeMethod(target, "onUserExit", Qt::DirectConnection,
                                                      Q_ARG(const char*, user.c_str()), Q_ARG(int, reason)),
                            target, "onUserExit");
    });
}

void VyncListener::onUserVoiceVolume(VYNCVolumeInfo* userVolumes, uint32_t userVolumesCount, uint32_t totalVolume)
{
    // Owned copies of the entries and of their user id texts.
    std::vector<std::string> users;
    std::vector<uint32_t> volumes;
    // A null array gives no entries whatever the count. With userVolumes null and userVolumesCount
    // 5, both vectors stay empty, and the slot receives a null pointer and 0.
    if (userVolumes != nullptr) {
        users.reserve(userVolumesCount);
        for (uint32_t i = 0; i < userVolumesCount; ++i) {
            users.push_back(TextOf(userVolumes[i].userId));
            volumes.push_back(userVolumes[i].volume);
        }
    }
    relay::OnTargetThread(target_, [users = std::move(users), volumes = std::move(volumes),
                                    totalVolume](QObject* target) {
        // The array is rebuilt on the target's thread with each userId pointing into the captured
        // strings. For three entries the slot gets three VYNCVolumeInfo values and count 3, valid
        // only during that call.
        std::vector<VYNCVolumeInfo> entries(users.size());
        for (size_t i = 0; i < users.size(); ++i)
            entries[i] = VYNCVolumeInfo{users[i].c_str(), volumes[i]};
        // An empty list is passed as null rather than as an empty vector's data pointer.
        VYNCVolumeInfo* array = entries.empty() ? nullptr : entries.data();
        relay::CheckInvoked(QMetaObject::invokeMethod(
                                target, "onUserVoiceVolume", Qt::DirectConnection, Q_ARG(VYNCVolumeInfo*, array),
                                Q_ARG(uint32_t, static_cast<uint32_t>(entries.size())), Q_ARG(uint32_t, totalVolume)),
                            target, "onUserVoiceVolume");
    });
}

void VyncListener::ForwardNoArguments(const char* slot)
{
    // Only the slot pointer is captured, so it must outlive a queued call; the string literals
    // passed by the handlers below do.
    relay::OnTargetThread(target_, [slot](QObject* target) {
        relay::CheckInvoked(QMetaObject::invokeMethod(target, slot, Qt::DirectConnection), target, slot);
    });
}

void VyncListener::ForwardReason(const char* slot, int reason)
{
    relay::OnTargetThread(target_, [slot, reason](QObject* target) {
        relay::CheckInvoked(QMetaObject::invokeMethod(target, slot, Qt::DirectConnection, Q_ARG(int, reason)), target,
                            slot);
    });
}

void VyncListener::onCameraDidReady()
{
    ForwardNoArguments("onCameraDidReady");
}

void VyncListener::onMicDidReady()
{
    ForwardNoArguments("onMicDidReady");
}

void VyncListener::onScreenCaptureStarted()
{
    ForwardNoArguments("onScreenCaptureStarted");
}

void VyncListener::onScreenCapturePaused(int reason)
{
    ForwardReason("onScreenCapturePaused", reason);
}

void VyncListener::onScreenCaptureResumed(int reason)
{
    ForwardReason("onScreenCaptureResumed", reason);
}

void VyncListener::onScreenCaptureStoped(int reason)
{
    ForwardReason("onScreenCaptureStoped", reason);
}
