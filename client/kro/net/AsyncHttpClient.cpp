/*
 * Runs every POST on one background thread that drives a libcurl multi handle. Post wraps the call
 * in an HttpAsynRequest and passes it to Worker::Enqueue, which queues it under the mutex and
 * wakes the poll. Each turn of Run then opens and adds the queued requests, lets libcurl move all
 * transfers on, delivers the finished ones, ends those past their deadline and sleeps until the
 * nearest deadline or a wake-up. A request sits in queued_ until it is added to libcurl, then in
 * running_ until its result is given; Stop ends the loop and drops what is left.
 */
#include "AsyncHttpClient.h"

#include "HttpAsynRequest.h"
#include "Setting.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = HttpAsynRequest::Clock;

// The longest the worker sleeps without looking at its time-outs.
constexpr auto kLongestWait = std::chrono::milliseconds(1000);

// curl_global_init must run once before other libcurl use and is not thread-safe, so every worker
// passes through this guard.
void InitCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

class AsyncHttpClient::Worker {
public:
    Worker();
    ~Worker();

    // False when the worker has stopped.
    bool Enqueue(std::unique_ptr<HttpAsynRequest> request);
    void Stop();

private:
    void Run();
    void StartQueued();
    void FinishDone();
    void EndTimedOut();
    int WaitMs() const;

    CURLM* multi_ = nullptr;
    std::thread thread_;

    std::mutex mutex_;  // guards queued_ and stopping_
    std::vector<std::unique_ptr<HttpAsynRequest>> queued_;
    bool stopping_ = false;

    // Worker thread only.
    std::map<CURL*, std::unique_ptr<HttpAsynRequest>> running_;
};

AsyncHttpClient::Worker::Worker()
{
    InitCurlOnce();
    multi_ = curl_multi_init();
    if (multi_) {
        thread_ = std::thread([this] { Run(); });
    }
}

AsyncHttpClient::Worker::~Worker()
{
    Stop();
    if (multi_) {
        curl_multi_cleanup(multi_);
    }
}

bool AsyncHttpClient::Worker::Enqueue(std::unique_ptr<HttpAsynRequest> request)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // This is checked under the same lock Stop uses to set stopping_. A request pushed while
        // stopping_ is false is therefore either started by Run or destroyed when Run clears
        // queued_ on exit.
        if (stopping_ || !multi_) {
            return false;
        }
        queued_.push_back(std::move(request));
    }
    // Wakes curl_multi_poll so the request starts now rather than after up to a second's sleep.
    curl_multi_wakeup(multi_);
    return true;
}

void AsyncHttpClient::Worker::Stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    if (thread_.joinable()) {
        curl_multi_wakeup(multi_);
        thread_.join();
    }
}

void AsyncHttpClient::Worker::StartQueued()
{
    std::vector<std::unique_ptr<HttpAsynRequest>> queued;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queued.swap(queued_);
    }
    for (auto& request : queued) {
        CURLcode opened = request->Open();
        if (opened == CURLE_OK && curl_multi_add_handle(multi_, request->Handle()) != CURLM_OK) {
            opened = CURLE_FAILED_INIT;
        }
        if (opened != CURLE_OK) {
            // CURLE_FAILED_INIT, from Open or from a refused add, is reported as -1. Any other
            // Open error, such as CURLE_OUT_OF_MEMORY, goes out as its CURLcode. The failed
            // request is destroyed with the local vector.
            request->Fail(opened == CURLE_FAILED_INIT ? -1 : static_cast<int32_t>(opened));
            continue;
        }
        CURL* handle = request->Handle();
        running_.emplace(handle, std::move(request));
    }
}

void AsyncHttpClient::Worker::FinishDone()
{
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        if (message->msg != CURLMSG_DONE) {
            continue;
        }
        CURL* handle = message->easy_handle;
        const CURLcode outcome = message->data.result;
        // The handle leaves the multi handle before the request is destroyed, because the
        // request's destructor cleans up the easy handle.
        curl_multi_remove_handle(multi_, handle);
        const auto it = running_.find(handle);
        if (it == running_.end()) {
            continue;
        }
        std::unique_ptr<HttpAsynRequest> request = std::move(it->second);
        running_.erase(it);
        request->Finish(outcome);
    }
}

void AsyncHttpClient::Worker::EndTimedOut()
{
    const auto now = Clock::now();
    for (auto it = running_.begin(); it != running_.end();) {
        // A deadline equal to now counts as passed. A request with no time-out of ours has the
        // largest time point and is never ended here.
        if (it->second->Deadline() > now) {
            ++it;
            continue;
        }
        std::unique_ptr<HttpAsynRequest> request = std::move(it->second);
        curl_multi_remove_handle(multi_, it->first);
        it = running_.erase(it);
        request->Fail(CURLE_OPERATION_TIMEDOUT);
    }
}

int AsyncHttpClient::Worker::WaitMs() const
{
    auto until = Clock::now() + kLongestWait;
    for (const auto& entry : running_) {
        until = std::min(until, entry.second->Deadline());
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    // One millisecond is added because the cast truncates: a deadline 250.6 ms away gives 250, and
    // a 250 ms poll would wake just before it, while 251 lands after it. A deadline already past
    // gives 0, so the poll returns at once.
    return static_cast<int>(std::max<int64_t>(ms + 1, 0));
}

void AsyncHttpClient::Worker::Run()
{
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) {
                break;
            }
        }
        StartQueued();
        int active = 0;
        curl_multi_perform(multi_, &active);
        FinishDone();
        EndTimedOut();
        curl_multi_poll(multi_, nullptr, 0, WaitMs(), nullptr);
    }
    // Exchanges still running end here without a result.
    for (auto& entry : running_) {
        // These requests get no result. Clearing the map destroys them without a callback, and the
        // never-started ones in queued_ are dropped the same way.
        curl_multi_remove_handle(multi_, entry.first);
    }
    running_.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    queued_.clear();
}

AsyncHttpClient::AsyncHttpClient() : worker_(std::make_unique<Worker>())
{
}

AsyncHttpClient::~AsyncHttpClient()
{
    Shutdown();
}

void AsyncHttpClient::Post(const HttpRequestOptions& options, const std::string& url, const std::string& body,
                           HttpResultCallback result, const HttpHeaders* headers, HttpProgressCallback progress)
{
    auto request = std::make_unique<HttpAsynRequest>(options, url, body, headers ? *headers : HttpHeaders(),
                                                     platform::CaFile().toStdString(), result, std::move(progress));
    // A refused request has already been destroyed inside Enqueue, so the -1 result is reported
    // here, on the caller's thread.
    if (!worker_->Enqueue(std::move(request)) && result) {
        result(-1, HttpHeaders(), std::string());
    }
}

void AsyncHttpClient::Shutdown()
{
    worker_->Stop();
}
