#pragma once

// A media server of the stream player's tests that holds, breaks off or stalls its
// first answer and answers ranges truly or not (Answer, Range).

#include "LoopbackHttpServer.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>

#include <atomic>
#include <cstdint>
#include <string>

// How a MediaServer answers the first request for the media.
enum class Answer {
    Whole,        // the media
    Silent,       // takes the request and never answers
    HalfHead,     // half of an answer's head, then nothing
    StalledBody,  // the head and a quarter of the media, then nothing
    CutShort,     // the head and a quarter of the media, then the connection closes
};

// How a MediaServer answers a range request ("bytes=<first>-"): 206 with the media
// from a byte that its Content-Range names truly, or a 206 that says nothing true.
enum class Range {
    AsAsked,    // the first byte asked for
    FromStart,  // the start of the media
    Before,     // 64 KiB before the byte asked for
    After,      // 4 KiB after it
    Empty,      // the range asked for, without a byte of it (no length, the connection closes)
    // "bytes 12-34/<7 times the size>" with the whole media as its body
    Contradicting,
};

// A media server of the test's own: every connection is served at once on a thread
// of its own, so that an answer it holds does not hold the next request.
class MediaServer {
public:
    // cap: the most bytes of a ranged answer (as some servers send only a part of
    // what was asked for), 0 for none.
    MediaServer(const QByteArray& media, Answer first, Range range = Range::AsAsked, std::uint64_t cap = 0)
        : media_(media.toStdString()),
          first_(first),
          range_(range),
          cap_(cap),
          server_([this](const std::string&, const std::string& head,
                         const LoopbackHttpServer::Send& send) { Serve(head, send); },
                  LoopbackHttpServer::EachConnection::OnItsOwnThread)
    {
    }
    ~MediaServer() { released_ = true; }  // before the server joins its threads

    bool Listening() const { return server_.Listening(); }
    QString Url() const { return QString::fromStdString(server_.BaseUrl()) + QStringLiteral("/lesson.mp4"); }
    int Requests() const { return server_.Requests(); }
    int RangeRequests() const { return ranged_; }
    // Answers being held.
    int Held() const { return held_; }

private:
    // The first byte a "Range: bytes=<first>-" asks for; false without one.
    static bool RangeStart(const std::string& head, std::uint64_t* first);
    // Holds the connection until the server goes.
    void Hold();
    void Serve(const std::string& head, const LoopbackHttpServer::Send& send);

    const std::string media_;
    const Answer first_;
    const Range range_;
    const std::uint64_t cap_;
    std::atomic<int> served_{0};
    std::atomic<int> ranged_{0};
    std::atomic<int> held_{0};
    std::atomic<bool> released_{false};
    LoopbackHttpServer server_;
};

Q_DECLARE_METATYPE(Answer)
Q_DECLARE_METATYPE(Range)
