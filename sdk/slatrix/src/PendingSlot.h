#pragma once

// Where one synchronous getter waits for the page's answer: a mutex and the promise
// of the call now waiting (none when no call waits).
//
// The asking thread arms the slot before it runs the getter's script, waits on the
// future and disarms the slot afterwards. The reader of the page's messages
// fulfils the promise from the engine's UI thread; a promise is fulfilled at most
// once, and an answer that finds no armed slot (never asked, or the wait already
// over) is dropped. A slot armed with a script tag takes only an answer sent
// while that script ran, so a late answer to an earlier call of the same getter
// is dropped too. The value is built only when it will be used.

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>

template <class T>
class PendingSlot {
public:
    PendingSlot() = default;
    PendingSlot(const PendingSlot&) = delete;
    PendingSlot& operator=(const PendingSlot&) = delete;

    // A new promise for the calling getter; the future of its answer. With a
    // tag, only answers carrying that script tag are taken; 0 takes any.
    std::future<T> Arm(uint32_t tag = 0)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        promise_ = std::make_unique<std::promise<T>>();
        fulfilled_ = false;
        tag_ = tag;
        return promise_->get_future();
    }

    // Only while armed, not yet answered and (for a tagged slot) with the armed
    // tag: stores make() as the answer, under the slot's mutex (make may fill
    // other state that the waiting getter reads after Disarm). True when the
    // answer was taken.
    template <class Make>
    bool Fulfil(uint32_t tag, Make&& make)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!promise_ || fulfilled_ || (tag_ != 0 && tag != tag_))
            return false;
        promise_->set_value(make());
        fulfilled_ = true;
        return true;
    }

    // Ends the wait: later answers are dropped. An answer that was stored after
    // the wait gave up stays in the future and is destroyed with it.
    void Disarm()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        promise_.reset();
        fulfilled_ = false;
    }

    // Waits up to waitMs for the answer; true with *value set when it came in time.
    static bool Wait(std::future<T>& future, int waitMs, T* value)
    {
        if (future.wait_for(std::chrono::milliseconds(waitMs)) != std::future_status::ready)
            return false;
        *value = future.get();
        return true;
    }

private:
    std::mutex mutex_;
    std::unique_ptr<std::promise<T>> promise_;
    bool fulfilled_ = false;
    uint32_t tag_ = 0;
};
