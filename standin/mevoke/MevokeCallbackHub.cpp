/*
 * Keeps a list of registered callback pointers and delivers each posted call to them on the main
 * context through a MainContextQueue. The queued closure holds only a weak reference, so calls
 * still pending when the hub is released are dropped. Each delivery walks a snapshot and checks
 * membership and alive_ again before every call-out, which it makes through CallOuts. Remove and
 * Shutdown wait on the same CallOuts before returning.
 */
#include "MevokeCallbackHub.h"

#include "wire/MainContextQueue.h"

#include <algorithm>

namespace mevoke {

std::shared_ptr<MevokeCallbackHub> MevokeCallbackHub::Create()
{
    return std::shared_ptr<MevokeCallbackHub>(new MevokeCallbackHub);
}

MevokeCallbackHub::MevokeCallbackHub() : queue_(classroom::wire::MainContextQueue::Create())
{
}

void MevokeCallbackHub::Add(IVYNCCloudCallback* callback)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Null and already registered pointers are ignored, so each callback receives a call at most
    // once per delivery.
    if (callback != nullptr && std::find(callbacks_.begin(), callbacks_.end(), callback) == callbacks_.end())
        callbacks_.push_back(callback);
}

void MevokeCallbackHub::Remove(IVYNCCloudCallback* callback)
{
    std::unique_lock<std::mutex> lock(mutex_);
    callbacks_.erase(std::remove(callbacks_.begin(), callbacks_.end(), callback), callbacks_.end());
    callOuts_.Wait(lock);
}

void MevokeCallbackHub::Post(Call call)
{
    // shared_from_this needs the hub to be owned by a shared_ptr, which the private constructor
    // and Create guarantee.
    std::weak_ptr<MevokeCallbackHub> weak = shared_from_this();
    queue_->Post([weak, call = std::move(call)] {
        if (const std::shared_ptr<MevokeCallbackHub> hub = weak.lock())
            hub->Deliver(call);
    });
}

void MevokeCallbackHub::Shutdown()
{
    {
        std::unique_lock<std::mutex> lock(mutex_);
        alive_ = false;
        callOuts_.Wait(lock);
    }
    // Drops the deliveries still queued; any that still run find alive_ false.
    queue_->Clear();
}

void MevokeCallbackHub::Deliver(const Call& call)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // A copy, because a call-out may remove callbacks and change callbacks_ while the loop runs.
    const std::vector<IVYNCCloudCallback*> order = callbacks_;
    for (IVYNCCloudCallback* callback : order) {
        // Skips callbacks removed (or everything, after Shutdown) by an earlier call-out.
        if (alive_ && std::find(callbacks_.begin(), callbacks_.end(), callback) != callbacks_.end())
            callOuts_.Run(lock, [&] { call(*callback); });
    }
}

}  // namespace mevoke
