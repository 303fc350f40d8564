#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

// Per-request settings of the asynchronous HTTP client; the client keeps its own
// copy for the whole exchange. Time-outs in milliseconds; 0 or less: no limit of
// our own for that step.
struct HttpRequestOptions {
    // Convert a text or JSON answer body to the system's 8-bit code page. That code
    // page is UTF-8 here, so a UTF-8 (or GBK-labelled) body passes unchanged.
    bool convertCharset = true;
    std::string agent;               // User-Agent; empty: none is sent
    int32_t resolveTimeout = 10000;  // resolving the host
    int32_t connectTimeout = 10000;  // connecting (and the TLS handshake)
    int32_t sendTimeout = 15000;     // longest pause while the request is sent
    int32_t receiveTimeout = 15000;  // longest wait for, and pause within, the answer
};

// Header names to values. Lookups compare names exactly: "content-length" is not
// "Content-Length".
using HttpHeaders = std::map<std::string, std::string>;

// The outcome of an exchange: 0 for HTTP status 200, the status for any other
// status, or the transfer's error code (a libcurl CURLcode; -1 when the request
// could not even be set up), with the answer's headers and body as far as they
// arrived.
using HttpResultCallback = std::function<void(int32_t code, const HttpHeaders& headers, const std::string& body)>;

// Progress: direction 0 upload, 1 download; bytes so far and the total (for a
// download the answer's Content-Length, 0 when it has none).
using HttpProgressCallback = std::function<void(int direction, uint64_t current, uint64_t total)>;
