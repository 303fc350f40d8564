#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace mevoke {

// A thread that runs a function every interval until stopped (the volume evaluation).
class MevokeTicker {
public:
    MevokeTicker() = default;
    ~MevokeTicker() { Stop(); }

    MevokeTicker(const MevokeTicker&) = delete;
    MevokeTicker& operator=(const MevokeTicker&) = delete;

    // (Re)starts with a new interval; 0 only stops.
    void Start(std::uint32_t intervalMs, std::function<void()> tick);
    // Stops and joins; the function is not running once it returns.
    void Stop();

private:
    void Run(std::uint32_t intervalMs);

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::function<void()> tick_;
    std::thread thread_;
};

}  // namespace mevoke
