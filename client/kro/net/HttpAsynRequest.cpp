/*
 * Carries one POST through libcurl's callbacks on the worker thread. Open builds the header list
 * and sets the options, pointing each callback at this object. OnConnected, OnRead, OnHeader and
 * OnWrite then move step_ from Connecting through Sending to Receiving and stamp lastActivity_,
 * which Deadline turns into the time-out the worker checks. Finish or Fail hands the result
 * callable its code with the headers and body gathered so far.
 */
#include "HttpAsynRequest.h"

#include "AnswerLimit.h"
#include "HttpHeaderSplit.h"

#include <glog/logging.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// This is the most bytes handed to libcurl per read callback, so upload progress is reported at
// least every 1024 bytes.
constexpr size_t kWriteChunk = 1024;
// An answer's Content-Length is the peer's word: room is made for at most this
// much ahead, and the body grows as data actually arrive.
constexpr uint64_t kMaxBodyPreallocation = 64 * 1024;

bool IsStatusLine(const char* line, size_t length)
{
    return length >= 5 && std::memcmp(line, "HTTP/", 5) == 0;
}

bool SameNameIgnoringCase(const std::string& a, const char* b)
{
    const size_t n = std::strlen(b);
    return a.size() == n && std::equal(a.begin(), a.end(), b, [](char x, char y) {
               // The cast to unsigned char keeps std::tolower defined for bytes above 127.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

HttpAsynRequest::HttpAsynRequest(const HttpRequestOptions& options, std::string url, std::string body,
                                 HttpHeaders headers, std::string caFile, HttpResultCallback result,
                                 HttpProgressCallback progress)
    : options_(options),
      url_(std::move(url)),
      body_(std::move(body)),
      requestHeaders_(std::move(headers)),
      caFile_(std::move(caFile)),
      result_(std::move(result)),
      progress_(std::move(progress))
{
}

HttpAsynRequest::~HttpAsynRequest()
{
    if (curl_) {
        curl_easy_cleanup(curl_);
    }
    curl_slist_free_all(headerList_);
}

CURLcode HttpAsynRequest::Open()
{
    curl_ = curl_easy_init();
    if (!curl_) {
        return CURLE_FAILED_INIT;
    }
    // libcurl adds a few headers of its own to a POST; the request carries only
    // what the caller gives (and what HTTP/1.1 needs: Host, Content-Length).
    bool callerContentType = false;
    for (const auto& [name, value] : requestHeaders_) {
        callerContentType = callerContentType || SameNameIgnoringCase(name, "Content-Type");
    }
    // An empty header value such as "Expect:" tells libcurl to leave out a header it would
    // otherwise add itself. Content-Type is dropped this way only when the caller does not set its
    // own.
    for (const char* removed : {"Expect:", "Accept:"}) {
        headerList_ = curl_slist_append(headerList_, removed);
    }
    if (!callerContentType) {
        headerList_ = curl_slist_append(headerList_, "Content-Type:");
    }
    for (const auto& [name, value] : requestHeaders_) {
        const std::string line = name + ": " + value;
        headerList_ = curl_slist_append(headerList_, line.c_str());
    }
    if (!headerList_) {
        return CURLE_OUT_OF_MEMORY;
    }

    const auto connectBudget = [this]() -> long {
        // libcurl runs one clock over resolving and connecting.
        const int64_t resolve = std::max<int32_t>(options_.resolveTimeout, 0);
        const int64_t connect = std::max<int32_t>(options_.connectTimeout, 0);
        // Example: resolve 10000 and connect 10000 give a 20000 ms connect time-out. Either one at
        // 0 or below leaves libcurl's own default in place.
        return resolve == 0 || connect == 0 ? 0L : static_cast<long>(resolve + connect);
    }();

    CURLcode rc = CURLE_OK;
    // After the first failing setopt the rest are skipped, and rc keeps that first error, which
    // Open returns.
    const auto set = [&rc, this](CURLoption option, auto value) {
        if (rc == CURLE_OK) {
            rc = curl_easy_setopt(curl_, option, value);
        }
    };
    set(CURLOPT_URL, url_.c_str());
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile_.empty()) {
        // Added to the system's trusted certificates (which stay in the CA path).
        set(CURLOPT_CAINFO, caFile_.c_str());
    }
    if (!options_.agent.empty()) {
        set(CURLOPT_USERAGENT, options_.agent.c_str());
    }
    if (connectBudget > 0) {
        set(CURLOPT_CONNECTTIMEOUT_MS, connectBudget);
    }
    set(CURLOPT_POST, 1L);
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_.size()));
    set(CURLOPT_READFUNCTION, &HttpAsynRequest::OnRead);
    set(CURLOPT_READDATA, this);
    set(CURLOPT_HEADERFUNCTION, &HttpAsynRequest::OnHeader);
    set(CURLOPT_HEADERDATA, this);
    set(CURLOPT_WRITEFUNCTION, &HttpAsynRequest::OnWrite);
    set(CURLOPT_WRITEDATA, this);
    set(CURLOPT_PREREQFUNCTION, &HttpAsynRequest::OnConnected);
    set(CURLOPT_PREREQDATA, this);
    set(CURLOPT_HTTPHEADER, headerList_);
    set(CURLOPT_PRIVATE, this);
    lastActivity_ = Clock::now();
    return rc;
}

HttpAsynRequest::Clock::time_point HttpAsynRequest::Deadline() const
{
    int32_t limit = 0;
    // While Connecting no limit of ours runs; the connect time-out set in Open covers that step.
    // Each callback that moves the transfer on renews lastActivity_, so a sendTimeout of 15000
    // ends a send only after 15 s with no chunk taken.
    if (step_ == Step::Sending) {
        limit = options_.sendTimeout;
    } else if (step_ == Step::Receiving) {
        limit = options_.receiveTimeout;
    }
    return limit > 0 ? lastActivity_ + std::chrono::milliseconds(limit) : Clock::time_point::max();
}

void HttpAsynRequest::Progress(int direction, uint64_t current, uint64_t total) const
{
    if (progress_) {
        progress_(direction, current, total);
    }
}

int HttpAsynRequest::OnConnected(void* self, char*, char*, int, int)
{
    auto* request = static_cast<HttpAsynRequest*>(self);
    // libcurl calls this once the connection is up, just before the request goes out. An empty
    // body has nothing to send, so the receive time-out applies from here.
    request->step_ = request->body_.empty() ? Step::Receiving : Step::Sending;
    request->lastActivity_ = Clock::now();
    return CURL_PREREQFUNC_OK;
}

size_t HttpAsynRequest::OnRead(char* buffer, size_t size, size_t count, void* self)
{
    auto* request = static_cast<HttpAsynRequest*>(self);
    const uint64_t total = request->body_.size();
    if (request->written_ == 0) {
        request->Progress(0, 0, total);
    }
    // Example: a 2500-byte body going into a large buffer is sent as 1024, 1024 and 452 bytes. A
    // later call returns 0, which tells libcurl the body has ended.
    const size_t chunk = static_cast<size_t>(
        std::min<uint64_t>({total - request->written_, kWriteChunk, static_cast<uint64_t>(size) * count}));
    std::memcpy(buffer, request->body_.data() + request->written_, chunk);
    // A chunk counts as written once the transport has taken it.
    request->written_ += chunk;
    request->lastActivity_ = Clock::now();
    if (request->written_ == total) {
        // With the last byte taken, the wait for the answer is timed by receiveTimeout instead of
        // sendTimeout.
        request->step_ = Step::Receiving;
    }
    if (chunk > 0) {
        request->Progress(0, request->written_, total);
    }
    return chunk;
}

size_t HttpAsynRequest::OnHeader(char* buffer, size_t size, size_t count, void* self)
{
    auto* request = static_cast<HttpAsynRequest*>(self);
    const size_t length = size * count;
    request->lastActivity_ = Clock::now();
    if (request->headersDone_) {
        return length;  // trailers of a chunked answer
    }
    if (IsStatusLine(buffer, length)) {
        request->rawHeaders_.clear();  // an interim answer (100 Continue) came before
    }
    // Lines are kept CR LF-ended whatever the server used.
    size_t end = length;
    while (end > 0 && (buffer[end - 1] == '\r' || buffer[end - 1] == '\n')) {
        --end;
    }
    request->rawHeaders_.append(buffer, end);
    request->rawHeaders_.append("\r\n");
    // An empty line ends a header block. A 1xx status marks an interim answer that is followed by
    // another block, so only a status of 200 or more completes the headers.
    if (end == 0) {
        long status = 0;
        curl_easy_getinfo(request->curl_, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 200) {
            request->HeadersAvailable();
        }
    }
    return length;
}

void HttpAsynRequest::HeadersAvailable()
{
    headersDone_ = true;
    step_ = Step::Receiving;
    responseHeaders_ = SplitResponseHeaders(rawHeaders_);
    contentLength_ = ContentLengthOf(responseHeaders_);
    // Example: a Content-Length of 10485760 reserves 65536 bytes up front.
    responseBody_.reserve(static_cast<size_t>(std::min(contentLength_, kMaxBodyPreallocation)));
}

size_t HttpAsynRequest::OnWrite(char* data, size_t size, size_t count, void* self)
{
    auto* request = static_cast<HttpAsynRequest*>(self);
    const size_t length = size * count;
    request->lastActivity_ = Clock::now();
    if (!request->downloadStarted_) {
        request->downloadStarted_ = true;
        request->Progress(1, 0, request->contentLength_);
    }
    // The check comes before appending, so the body never exceeds common::kMaxAnswerBytes. The
    // failure reaches the result through Finish as CURLE_WRITE_ERROR, with headers but no body.
    if (request->responseBody_.size() + length > static_cast<size_t>(common::kMaxAnswerBytes)) {
        LOG(WARNING) << "HttpAsynRequest: answer larger than " << common::kMaxAnswerBytes
                     << " bytes; the request fails";
        std::string().swap(request->responseBody_);  // a failure carries no body
        return 0;                                    // libcurl ends the transfer with CURLE_WRITE_ERROR
    }
    request->responseBody_.append(data, length);
    request->read_ += length;
    request->Progress(1, request->read_, request->contentLength_);
    return length;
}

void HttpAsynRequest::Finish(CURLcode outcome)
{
    if (outcome != CURLE_OK) {
        // A transfer error goes out as its CURLcode through Fail, keeping whatever headers and
        // body arrived.
        Fail(static_cast<int32_t>(outcome));
        return;
    }
    long status = 0;
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
    // Body conversion (convertCharset) would turn a UTF-8 body into the system's
    // 8-bit code page; that code page is UTF-8 here, so the body is passed on as
    // received.
    if (result_) {
        // Any status other than 200 is handed on as itself: 404 gives 404, and 204 also gives a
        // non-zero code.
        result_(status == 200 ? 0 : static_cast<int32_t>(status), responseHeaders_, responseBody_);
    }
}

void HttpAsynRequest::Fail(int32_t code)
{
    if (result_) {
        // The worker also calls this for set-up failures (-1) and time-outs, when the headers and
        // body are still empty or partial.
        result_(code, responseHeaders_, responseBody_);
    }
}
