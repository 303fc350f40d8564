#pragma once

#include "ntp/NtpReplyScript.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <memory>

namespace school {

// The network-time server: an SNTP responder on UDP at 127.0.0.1, on a thread of
// its own. A request is a client-mode (mode 3) datagram of at least 48 bytes;
// anything else is not answered, not recorded and takes no script (a log line
// counts them, at most one a second). Each request gets the reply of the next
// queued script, or the default script when none is queued; a delayed reply does
// not hold up the others. The responder's clock is the local clock plus an offset
// the tests set. Every operation may be called from any thread.
class NtpResponder {
public:
    // A request as received and what was answered to it.
    struct Exchange {
        QByteArray request;         // the datagram as received
        NtpReplyScript reply;       // the script that answered it
        qint64 receiveTimeMs = 0;   // the responder's clock at receipt (ms since 1970, UTC)
        qint64 transmitTimeMs = 0;  // the responder's clock when the reply was stamped
        QByteArray answer;          // the datagram sent (empty for a lost reply or before it is sent)
    };

    NtpResponder();
    ~NtpResponder();  // stops
    NtpResponder(const NtpResponder&) = delete;
    NtpResponder& operator=(const NtpResponder&) = delete;

    // Binds 127.0.0.1 on the port (0: any free port). False when it cannot bind
    // or runs already.
    bool Start(quint16 port = 0);
    // Stops and joins the thread; replies not yet sent are dropped. start may follow.
    void Stop();
    quint16 Port() const;
    // "127.0.0.1:<port>", the value for CLASSVUE_NTP_SERVER; empty when not running.
    QString Server() const;

    // The responder's clock runs this many milliseconds ahead of the local clock.
    void SetClockOffset(qint64 offsetMs);
    void SetDefaultReply(const NtpReplyScript& script);
    // Scripts for the next requests, one each, in order, after those still queued.
    void QueueReplies(const QVector<NtpReplyScript>& scripts);

    // The newest 1000 exchanges, oldest first; older ones are forgotten.
    QVector<Exchange> Exchanges() const;
    // Requests received since start or the last clear, forgotten ones included.
    int RequestCount() const;
    // Blocks until `count` requests have arrived or the time is up; true when they have.
    bool WaitForRequests(int count, int timeoutMs) const;
    // Forgets the exchanges and the queued scripts; the default and the offset stay.
    void Clear();

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace school
