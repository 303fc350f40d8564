/*
 * Turns one received request into an HttpRequest record. The request line and header lines are
 * read from the raw bytes as sent, so their order, spelling and spacing are kept. The method, body
 * and multipart files come from the library's parse. The target is split at its first '?' into
 * path and raw query. When the library kept no body, the bytes after the head are used as the
 * body, and bodyBytes counts every body byte the connection consumed, even when raw holds fewer.
 */
#include "http/RequestCapture.h"

#include <algorithm>
#include <climits>

namespace school {

namespace {

// Strips spaces and tabs from both ends of s[from, to) and returns the rest; an all-blank range
// gives an empty array.
QByteArray trimmed(const std::string& s, size_t from, size_t to)
{
    while (from < to && (s[from] == ' ' || s[from] == '\t')) {
        ++from;
    }
    while (to > from && (s[to - 1] == ' ' || s[to - 1] == '\t')) {
        --to;
    }
    return QByteArray(s.data() + from, static_cast<int>(to - from));
}

}  // namespace

HttpRequest CaptureRequest(const std::string& raw, size_t consumed, const httplib::Request& parsed)
{
    HttpRequest request;
    request.method = QString::fromStdString(parsed.method);

    // When raw holds no CRLF at all, the parsed target is kept and no headers are recorded.
    const size_t headEnd = raw.find("\r\n\r\n");
    const size_t lineEnd = raw.find("\r\n");
    std::string target = parsed.target;
    if (lineEnd != std::string::npos) {
        // "METHOD SP target SP version"
        const size_t first = raw.find(' ');
        // Searching backward from the line's end finds the space before the version. Example: "GET
        // /a?b=1 HTTP/1.1" gives first 3, last 10, target "/a?b=1".
        const size_t last = raw.rfind(' ', lineEnd);
        if (first != std::string::npos && last != std::string::npos && last > first) {
            target = raw.substr(first + 1, last - first - 1);
        }
        // Without a blank line, header lines run to the end of what was read.
        const size_t headersEnd = headEnd == std::string::npos ? raw.size() : headEnd;
        size_t pos = lineEnd + 2;
        while (pos < headersEnd) {
            size_t end = raw.find("\r\n", pos);
            if (end == std::string::npos || end > headersEnd) {
                end = headersEnd;
            }
            const size_t colon = raw.find(':', pos);
            // Lines without a colon are skipped; requiring colon < end keeps a colon of a later
            // line from counting.
            if (colon != std::string::npos && colon < end) {
                request.headers.append({trimmed(raw, pos, colon), trimmed(raw, colon + 1, end)});
            }
            // Steps over the CRLF; on the last line this passes headersEnd and ends the loop.
            pos = end + 2;
        }
    }

    // Example: "/x?a=1" gives path "/x" and rawQuery "a=1"; "/x?" gives an empty query with
    // hasQuery still true.
    const size_t question = target.find('?');
    request.hasQuery = question != std::string::npos;
    request.path = QString::fromUtf8(target.substr(0, question).c_str());
    if (request.hasQuery) {
        request.rawQuery = QString::fromUtf8(target.substr(question + 1).c_str());
    }

    if (!parsed.body.empty()) {
        request.body = QByteArray::fromStdString(parsed.body);
        request.bodyBytes = request.body.size();
    } else if (headEnd != std::string::npos && headEnd + 4 < raw.size()) {
        // The library keeps no body for multipart forms; the raw bytes are the body
        // (as far as they were kept).
        request.body = QByteArray(raw.data() + headEnd + 4, static_cast<int>(raw.size() - headEnd - 4));
        // consumed counts from the start of the request, so removing the head leaves the whole
        // body's length even when raw kept only its first bytes; it is capped to fit the int
        // field.
        request.bodyBytes = static_cast<int>(std::min<size_t>(consumed - (headEnd + 4), INT_MAX));
    }
    for (const auto& file : parsed.files) {
        HttpRequest::FormPart part;
        part.name = QByteArray::fromStdString(file.second.name);
        part.fileName = QByteArray::fromStdString(file.second.filename);
        part.contentType = QByteArray::fromStdString(file.second.content_type);
        part.content = QByteArray::fromStdString(file.second.content);
        request.formParts.append(part);
    }
    return request;
}

}  // namespace school
