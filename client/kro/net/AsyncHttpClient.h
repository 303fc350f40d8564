#pragma once

#include "HttpRequestOptions.h"

#include <memory>
#include <string>

// A small asynchronous HTTP client (HTTP/1.1, http and https URLs; certificates and
// host names are always checked; the CA file setting CLASSVUE_CA_FILE adds a
// trusted authority). Each Post is one exchange on the client's own worker thread:
// the body goes out in chunks of at most 1024 bytes, the answer is read with its
// headers, and the progress and result callables run on that worker thread.
// Redirects are not followed. Post may be called from any thread, callables
// included.
class AsyncHttpClient {
public:
    AsyncHttpClient();
    // Shutdown().
    ~AsyncHttpClient();
    AsyncHttpClient(const AsyncHttpClient&) = delete;
    AsyncHttpClient& operator=(const AsyncHttpClient&) = delete;

    // Starts a POST of the body to the URL and returns at once. The result callable
    // (when set) is called exactly once on the worker thread: code 0 for status 200,
    // the status otherwise, or the error (see HttpResultCallback), also for a request
    // that fails before it is sent. The headers are added as "name: value".
    // Progress: (0, 0, total) before the first chunk and (0, sent, total) after each
    // one; (1, 0, length) before the first answer bytes and (1, read, length) after
    // each arrival. After Shutdown the result is -1, on the calling thread.
    void Post(const HttpRequestOptions& options, const std::string& url, const std::string& body,
              HttpResultCallback result, const HttpHeaders* headers = nullptr, HttpProgressCallback progress = {});

    // Ends every exchange still running without its result, waits for a callable
    // that is running, and joins the worker. Must not be called from a callable.
    // Safe to call twice.
    void Shutdown();

private:
    class Worker;
    std::unique_ptr<Worker> worker_;
};
