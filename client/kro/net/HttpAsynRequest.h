#pragma once

#include "HttpRequestOptions.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <string>

// One POST exchange of AsyncHttpClient (internal): its libcurl handle, the body
// going out in chunks of at most 1024 bytes, the answer coming in, the progress
// reports and the result. Lives on the client's worker thread only, from Open
// until the result has been delivered or the exchange is dropped.
class HttpAsynRequest {
public:
    using Clock = std::chrono::steady_clock;

    HttpAsynRequest(const HttpRequestOptions& options, std::string url, std::string body, HttpHeaders headers,
                    std::string caFile, HttpResultCallback result, HttpProgressCallback progress);
    ~HttpAsynRequest();
    HttpAsynRequest(const HttpAsynRequest&) = delete;
    HttpAsynRequest& operator=(const HttpAsynRequest&) = delete;

    // Makes and configures the handle; CURLE_OK, or the error that stops the
    // request before it is sent.
    CURLcode Open();
    CURL* Handle() const { return curl_; }

    // The time by which the current step must see progress; Clock::time_point::max()
    // when no time-out of ours runs.
    Clock::time_point Deadline() const;

    // Delivers the result for the transfer's outcome (CURLE_OK: the answer's status).
    void Finish(CURLcode outcome);
    // Delivers an error with the headers and body as far as they arrived.
    void Fail(int32_t code);

private:
    enum class Step { Connecting, Sending, Receiving };

    static size_t OnRead(char* buffer, size_t size, size_t count, void* self);
    static size_t OnHeader(char* buffer, size_t size, size_t count, void* self);
    static size_t OnWrite(char* data, size_t size, size_t count, void* self);
    static int OnConnected(void* self, char* conn_primary_ip, char* conn_local_ip, int conn_primary_port,
                           int conn_local_port);

    void HeadersAvailable();
    void Progress(int direction, uint64_t current, uint64_t total) const;

    HttpRequestOptions options_;
    std::string url_;
    std::string body_;
    HttpHeaders requestHeaders_;
    std::string caFile_;
    HttpResultCallback result_;
    HttpProgressCallback progress_;

    CURL* curl_ = nullptr;
    curl_slist* headerList_ = nullptr;

    Step step_ = Step::Connecting;
    Clock::time_point lastActivity_;
    uint64_t written_ = 0;

    std::string rawHeaders_;
    bool headersDone_ = false;
    HttpHeaders responseHeaders_;
    uint64_t contentLength_ = 0;
    bool downloadStarted_ = false;
    uint64_t read_ = 0;
    std::string responseBody_;
};
