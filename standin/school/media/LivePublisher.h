#pragma once

#include "media/ChildProcess.h"
#include "media/MediaTools.h"

#include <QString>
#include <QTemporaryDir>

namespace school::media {

// One live lesson's stream: ffmpeg publishing the test picture with the lesson's
// title and a running clock, and a tone, to the live server over RTMP. It ends by
// itself when the live server goes away. Not thread-safe: LessonMedia serialises.
class LivePublisher {
public:
    LivePublisher(MediaTools tools, QString title);
    ~LivePublisher();
    LivePublisher(const LivePublisher&) = delete;
    LivePublisher& operator=(const LivePublisher&) = delete;

    // Publishes to the RTMP URL ("rtmp://127.0.0.1:<port>/live/<name>"); false when
    // ffmpeg cannot be started. The stream exists for players a moment later.
    bool Start(const QString& url);
    void Stop();
    bool IsRunning() { return process_.IsRunning(); }
    pid_t Pid() { return process_.Pid(); }

private:
    MediaTools tools_;
    QString title_;
    QTemporaryDir folder_;
    ChildProcess process_;
};

}  // namespace school::media
