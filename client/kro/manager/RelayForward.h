#pragma once

// How the callback relays reach their target window: by slot name, on the target's
// thread. Internal to classvue_kro.

#include <QObject>
#include <QPointer>

#include <functional>

namespace relay {

// Registers, once per process, every type that a relay's queued call carries by
// name (std::string, std::vector<std::string>, the library types of the slots).
void RegisterMetaTypes();

// Runs call(target) at once when on the target's thread, else queues it to the
// target's thread; nothing runs when the target is null or is destroyed before the
// queued call. call must own every datum it refers to.
void OnTargetThread(const QPointer<QObject>& target, std::function<void(QObject*)> call);

// Logs a slot that the target does not have (or whose arguments it cannot take).
void CheckInvoked(bool invoked, const QObject* target, const char* slot);

}  // namespace relay
