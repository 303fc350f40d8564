#pragma once

#include "HttpRequestOptions.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

// What one exchange of the asynchronous HTTP client delivered: its progress
// reports and its results, with the threads they ran on. The callables it hands
// out may run on any thread; wait() blocks the test until a result is in.
class HttpExchange {
public:
    using Step = std::tuple<int, uint64_t, uint64_t>;  // direction, current, total

    HttpResultCallback resultCallable()
    {
        return [this](int32_t code, const HttpHeaders& headers, const std::string& body) {
            std::lock_guard<std::mutex> lock(mutex_);
            ++results_;
            code_ = code;
            headers_ = headers;
            body_ = body;
            resultThread_ = std::this_thread::get_id();
            done_.notify_all();
        };
    }

    HttpProgressCallback progressCallable()
    {
        return [this](int direction, uint64_t current, uint64_t total) {
            std::lock_guard<std::mutex> lock(mutex_);
            steps_.emplace_back(direction, current, total);
            progressThreads_.push_back(std::this_thread::get_id());
        };
    }

    // True when a result arrived within the time.
    bool wait(int ms = testsupport::kWaitLimitMs)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return done_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return results_ > 0; });
    }

    int results() const { return locked(results_); }
    int32_t code() const { return locked(code_); }
    HttpHeaders headers() const { return locked(headers_); }
    std::string body() const { return locked(body_); }
    std::thread::id resultThread() const { return locked(resultThread_); }
    std::vector<std::thread::id> progressThreads() const { return locked(progressThreads_); }

    // The progress reports of one direction.
    std::vector<Step> steps(int direction) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<Step> of;
        for (const Step& step : steps_) {
            if (std::get<0>(step) == direction) {
                of.push_back(step);
            }
        }
        return of;
    }

private:
    template <typename T>
    T locked(const T& value) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return value;
    }

    mutable std::mutex mutex_;
    std::condition_variable done_;
    int results_ = 0;
    int32_t code_ = 0;
    HttpHeaders headers_;
    std::string body_;
    std::thread::id resultThread_;
    std::vector<std::thread::id> progressThreads_;
    std::vector<Step> steps_;
};
