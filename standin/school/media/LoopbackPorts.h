#pragma once

#include <QtGlobal>

namespace school::media {

// A loopback port that is free right now (the system picks it); 0 when none is.
// Another program may still take it before it is used, so users retry on failure.
quint16 PickFreeLoopbackPort();

// True when something accepts TCP connections on 127.0.0.1:port.
bool AcceptsConnections(quint16 port);

// A loopback port held bound but never listening: connecting to it is refused, and
// no other program can take it while the object lives. Where a service cannot run,
// its URL points here, so clients see the failure a dead server gives.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    quint16 Port() const { return port_; }

private:
    int fd_ = -1;
    quint16 port_ = 0;
};

}  // namespace school::media
