#pragma once

#include "media/ChildProcess.h"
#include "media/MediaTools.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace school::media {

// The live media server: nginx with its RTMP module, run on 127.0.0.1 from a
// configuration generated into a temporary prefix (never the system's nginx). One
// application "live"; a stopped publisher ends its stream for the players
// (idle_streams off). Not thread-safe: LessonMedia serialises the calls.
class LiveServer {
public:
    explicit LiveServer(MediaTools tools);
    ~LiveServer();
    LiveServer(const LiveServer&) = delete;
    LiveServer& operator=(const LiveServer&) = delete;

    // Starts nginx on the port, waiting until it accepts connections. With port 0
    // a free loopback port is picked, and another one after a bind failure (nginx
    // cannot be given port 0 itself). False, with nothing running, on failure.
    bool Start(quint16 port = 0);
    void Stop();
    bool IsRunning();
    quint16 Port() const { return port_; }
    pid_t Pid() { return process_.Pid(); }

private:
    bool StartOn(quint16 port);

    MediaTools tools_;
    std::unique_ptr<QTemporaryDir> prefix_;
    ChildProcess process_;
    quint16 port_ = 0;
};

}  // namespace school::media
