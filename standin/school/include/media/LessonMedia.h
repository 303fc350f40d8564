#pragma once

#include "media/MediaTools.h"
#include "web/DemoData.h"

#include <QString>
#include <QVector>

#include <memory>
#include <sys/types.h>

namespace school {

class HttpServer;

namespace media {

// The media the lessons play: the live server (nginx with RTMP) with one ffmpeg
// publisher per live lesson, and the recorded and replay videos (MP4 files made
// with ffmpeg) served on the web port under "/media/" with range requests, so that
// length and seeking work. Every program it starts ends with Stop() or the
// destructor (and with the thread that started it).
//
// Missing programs: Start() says in one line which Debian packages are missing;
// the live URLs then point at a loopback port that refuses connections and the
// video paths end their connections unanswered, as when the network fails.
//
// Live streams are named by their path on the live server, "/live/<schedule id>",
// as the demo data's rtmpPullUrl gives them. Thread-safe; the HTTP handler never
// waits for the caller.
class LessonMedia {
public:
    explicit LessonMedia(HttpServer& web, MediaTools tools = MediaTools::Find());
    ~LessonMedia();
    LessonMedia(const LessonMedia&) = delete;
    LessonMedia& operator=(const LessonMedia&) = delete;

    // Makes the videos of the data's recorded lessons and replays, starts the live
    // server on the port (0: a free one) and a publisher for every live lesson that
    // is live now. False when a part could not start (the rest runs).
    bool Start(const DemoData& data, quint16 rtmpPort = 0);
    // Stops the publishers and the live server and forgets the videos.
    void Stop();

    // "rtmp://127.0.0.1:<port>": the live server, or the refusing port while none runs.
    QString LiveBaseUrl() const;
    quint16 RtmpPort() const;

    // Publishes the test picture with the title to the stream path; false when it
    // cannot (no live server, no ffmpeg). Replaces a publisher of the same path.
    bool StartPublisher(const QString& streamPath, const QString& title);
    // Ends the stream: its players see it stop.
    void StopPublisher(const QString& streamPath);
    bool IsPublishing(const QString& streamPath);

    // Stops the live server (its publishers end with it); the live URLs keep its
    // port. RestartLiveServer starts it again on that port with the publishers that
    // ran before.
    void StopLiveServer();
    bool RestartLiveServer();
    bool IsLiveServerRunning();

    // The video at the path answers 404, or bytes that are no video, until
    // ServeFileNormally. Paths as in the demo data ("/media/...").
    void ServeMissingFile(const QString& path);
    void ServeBrokenFile(const QString& path);
    void ServeFileNormally(const QString& path);
    // The paths of the videos being served.
    QVector<QString> VideoPaths() const;

    // The ids of the programs running now (live server and publishers).
    QVector<pid_t> ProcessIds();
    // The Debian packages that are missing; empty when none is.
    QString MissingPackages() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace media
}  // namespace school
