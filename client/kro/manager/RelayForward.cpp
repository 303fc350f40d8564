/*
 * Holds the plumbing the callback relays share. It registers the argument types their slot calls
 * carry, once. It runs a call on the target object's thread. It logs slot calls that found no
 * matching slot.
 */
#include "RelayForward.h"

#include "SlatrixTypes.h"
#include "VYNCTypes.h"

#include <QMetaObject>
#include <QMetaType>
#include <QThread>

#include <glog/logging.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace relay {

void RegisterMetaTypes()
{
    static std::once_flag once;
    // call_once keeps the registration to a single pass even when relays are built on several
    // threads at the same time.
    std::call_once(once, [] {
        qRegisterMetaType<std::string>("std::string");
        qRegisterMetaType<std::vector<std::string>>("std::vector<std::string>");
        qRegisterMetaType<const char*>("const char *");
        qRegisterMetaType<VYNCVolumeInfo*>("VYNCVolumeInfo *");
        qRegisterMetaType<QVMevokeError>("QVMevokeError");
        qRegisterMetaType<QVMevokeWarning>("QVMevokeWarning");
        qRegisterMetaType<SlatrixErrorCode>("SlatrixErrorCode");
        qRegisterMetaType<SlatrixWarningCode>("SlatrixWarningCode");
        qRegisterMetaType<SlatrixImageStatus>("SlatrixImageStatus");
        qRegisterMetaType<uint32_t>("uint32_t");
    });
}

void OnTargetThread(const QPointer<QObject>& target, std::function<void(QObject*)> call)
{
    QObject* object = target.data();
    if (object == nullptr)
        return;
    // Already on the target's thread, so the call runs synchronously before this function returns.
    if (QThread::currentThread() == object->thread()) {
        call(object);
        return;
    }
    // The target is the context: a queued call to a target deleted meanwhile is dropped.
    QMetaObject::invokeMethod(
        object,
        [target, call = std::move(call)] {
            // The weak pointer is checked again when the queued call finally runs on the target's
            // thread.
            if (QObject* live = target.data())
                call(live);
        },
        Qt::QueuedConnection);
}

void CheckInvoked(bool invoked, const QObject* target, const char* slot)
{
    if (!invoked)
        LOG(ERROR) << "Relay: " << target->metaObject()->className() << " has no slot " << slot;
}

}  // namespace relay
