#pragma once

#include "IVYNCCloudCallback.h"
#include "wire/CallOuts.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace classroom::wire {
class MainContextQueue;
}

namespace mevoke {

// The registered IVYNCCloudCallback objects and the delivery of callbacks to them on
// the GUI thread. Shared with the queued deliveries, so it outlives the audio/video
// object; after Shutdown nothing is delivered. Never holds its lock while calling out.
class MevokeCallbackHub : public std::enable_shared_from_this<MevokeCallbackHub> {
public:
    using Call = std::function<void(IVYNCCloudCallback&)>;

    static std::shared_ptr<MevokeCallbackHub> Create();

    void Add(IVYNCCloudCallback* callback);
    // Returns once no delivery to callback runs on another thread.
    void Remove(IVYNCCloudCallback* callback);
    // Queues call for every callback registered when it is delivered, in order.
    void Post(Call call);
    // Ends delivery; returns once no delivery runs on another thread.
    void Shutdown();

private:
    MevokeCallbackHub();
    void Deliver(const Call& call);

    std::shared_ptr<classroom::wire::MainContextQueue> queue_;
    std::mutex mutex_;
    classroom::wire::CallOuts callOuts_;
    bool alive_ = true;
    std::vector<IVYNCCloudCallback*> callbacks_;
};

}  // namespace mevoke
