/*
 * Serves the test media over a LoopbackHttpServer that runs each connection on its own thread. The
 * first request gets the misbehaviour chosen by first_. Later requests get the whole media, or,
 * with a Range header, a 206 shaped by range_ and cap_. Counters are atomics because connections
 * run concurrently. Hold blocks only its own connection, until the destructor sets released_.
 */
#include "MediaServer.h"

#include <QThread>

#include <algorithm>

bool MediaServer::RangeStart(const std::string& head, std::uint64_t* first)
{
    // Lowercasing matches the header name in any case. The leading CRLF means only a header line
    // can match, never the request line.
    const QByteArray text = QByteArray::fromStdString(head).toLower();
    const QByteArray field = "\r\nrange: bytes=";
    // For "...\r\nRange: bytes=1000-\r\n", at points at the CRLF and from lands on the 1. The
    // bytes up to the dash, "1000", then read as 1000.
    const int at = text.indexOf(field);
    if (at < 0)
        return false;
    const int from = at + field.size();
    *first = text.mid(from, text.indexOf('-', from) - from).toULongLong();
    return true;
}

void MediaServer::Hold()
{
    // Counted before waiting, so the test can see that an answer is being held.
    ++held_;
    while (!released_)
        QThread::msleep(20);
}

void MediaServer::Serve(const std::string& head, const LoopbackHttpServer::Send& send)
{
    const std::uint64_t size = media_.size();
    const std::string whole =
        "HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nContent-Length: " + std::to_string(size) + "\r\n\r\n";
    // The atomic increment gives the first_ treatment to exactly one connection, the first to
    // arrive, even when several arrive at once.
    if (++served_ == 1 && first_ != Answer::Whole) {
        bool sent = true;
        // Silent sends nothing. StalledBody and CutShort send the head plus a quarter of the
        // media, e.g. 250 of a declared 1000 bytes.
        if (first_ == Answer::HalfHead)
            sent = send(whole.substr(0, whole.size() / 2));
        else if (first_ != Answer::Silent)
            sent = send(whole + media_.substr(0, media_.size() / 4));
        // CutShort returns at once, closing the connection. The others hold it open, unless the
        // send already failed.
        if (sent && first_ != Answer::CutShort)
            Hold();
        return;
    }
    std::uint64_t asked = 0;
    if (!RangeStart(head, &asked)) {
        send(whole + media_);
        return;
    }
    ++ranged_;
    if (asked >= size) {
        send("HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" + std::to_string(size) +
             "\r\nContent-Length: 0\r\n\r\n");
        return;
    }
    if (range_ == Range::Empty) {
        send("HTTP/1.1 206 Partial Content\r\nContent-Type: video/mp4\r\nContent-Range: bytes " +
             std::to_string(asked) + "-" + std::to_string(size - 1) + "/" + std::to_string(size) +
             "\r\nConnection: close\r\n\r\n");
        return;
    }
    if (range_ == Range::Contradicting) {
        send("HTTP/1.1 206 Partial Content\r\nContent-Type: video/mp4\r\nContent-Range: bytes 12-34/" +
             std::to_string(7 * size) + "\r\nContent-Length: " + std::to_string(size) + "\r\n\r\n" + media_);
        return;
    }
    std::uint64_t from = asked;
    // With size 200000 and asked 100000: FromStart gives 0, Before gives 34464, and After gives
    // 104096. After is clamped to size - 1 near the end.
    if (range_ == Range::FromStart)
        from = 0;
    else if (range_ == Range::Before)
        from = asked > 65536 ? asked - 65536 : 0;
    else if (range_ == Range::After)
        from = std::min<std::uint64_t>(asked + 4096, size - 1);
    // With a cap of 1000 from 34464, the body ends at 35464 and the header names bytes
    // 34464-35463.
    const std::uint64_t end = cap_ > 0 ? std::min(size, from + cap_) : size;
    send("HTTP/1.1 206 Partial Content\r\nContent-Type: video/mp4\r\nContent-Range: bytes " + std::to_string(from) +
         "-" + std::to_string(end - 1) + "/" + std::to_string(size) +
         "\r\nContent-Length: " + std::to_string(end - from) + "\r\n\r\n" + media_.substr(from, end - from));
}
