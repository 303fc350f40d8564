#pragma once

// A list of listener pointers (not owned) that is walked without its mutex held.
//
// Each call is made outside the lock, so a listener may add or remove listeners or
// run a nested event loop from inside its call. Membership is checked again under
// the lock right before each call, and Remove waits until no other thread is inside
// a call of the removed listener: once Remove has returned, the listener is not
// called again and may be destroyed. A listener removing itself (or being removed)
// from inside its own call on the same thread does not wait for itself.

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

template <typename Listener>
class ListenerList {
public:
    // Appends; null and a listener already held are ignored.
    void Add(Listener* listener)
    {
        if (listener == nullptr)
            return;
        std::lock_guard<std::mutex> lock(mutex_);
        if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
            listeners_.push_back(listener);
    }

    // Removes the listener if held, then waits for its calls in progress on other
    // threads to return.
    void Remove(Listener* listener)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        const auto found = std::find(listeners_.begin(), listeners_.end(), listener);
        if (found != listeners_.end())
            listeners_.erase(found);
        const std::thread::id self = std::this_thread::get_id();
        idle_.wait(lock, [&] {
            return std::none_of(calls_.begin(), calls_.end(),
                                [&](const Call& call) { return call.listener == listener && call.thread != self; });
        });
    }

    bool Contains(Listener* listener) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end();
    }

    // Calls notify(listener) for every listener held when the walk starts and still
    // held when its turn comes.
    template <typename Notify>
    void ForEach(Notify&& notify)
    {
        std::vector<Listener*> snapshot;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            snapshot = listeners_;
        }
        const std::thread::id self = std::this_thread::get_id();
        for (Listener* listener : snapshot) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
                    continue;
                calls_.push_back(Call{listener, self});
            }
            CallGuard guard(*this, listener, self);
            notify(listener);
        }
    }

private:
    struct Call {
        Listener* listener;
        std::thread::id thread;
    };

    // Ends the record of a call also when the listener throws.
    class CallGuard {
    public:
        CallGuard(ListenerList& list, Listener* listener, std::thread::id thread)
            : list_(list),
              listener_(listener),
              thread_(thread)
        {
        }
        ~CallGuard()
        {
            {
                std::lock_guard<std::mutex> lock(list_.mutex_);
                const auto found = std::find_if(list_.calls_.begin(), list_.calls_.end(), [&](const Call& call) {
                    return call.listener == listener_ && call.thread == thread_;
                });
                if (found != list_.calls_.end())
                    list_.calls_.erase(found);
            }
            list_.idle_.notify_all();
        }
        CallGuard(const CallGuard&) = delete;
        CallGuard& operator=(const CallGuard&) = delete;

    private:
        ListenerList& list_;
        Listener* listener_;
        std::thread::id thread_;
    };

    mutable std::mutex mutex_;
    std::condition_variable idle_;
    std::vector<Listener*> listeners_;
    std::vector<Call> calls_;  // calls in progress
};
