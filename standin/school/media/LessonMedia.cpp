#include "media/LessonMedia.h"

#include "http/ConnectionStream.h"
#include "http/HttpServer.h"
#include "http/LoopbackHttpCore.h"
#include "media/LivePublisher.h"
#include "media/LiveServer.h"
#include "media/LoopbackPorts.h"
#include "media/MediaFiles.h"
#include "media/MediaLog.h"

#include <QHash>
#include <QMap>

#include <map>
#include <mutex>
#include <random>

namespace school::media {

Q_LOGGING_CATEGORY(lcMedia, "school.media", QtInfoMsg)

namespace {

constexpr char kVideoPrefix[] = "/media/";
// Every recorded lesson video is made this many seconds long.
constexpr int kRecordedSeconds = 20;
// Replay segment lengths are clamped to 1..60 s: a 0 s segment becomes 1 s and a 600 s one becomes
// 60 s.
constexpr int kLongestSegmentSeconds = 60;

// The first lesson or segment that names a path supplies its title and length; later uses of the
// same path are skipped, so each video is made once.
QVector<MediaFiles::Wanted> wantedVideos(const DemoData& data)
{
    QVector<MediaFiles::Wanted> wanted;
    QHash<QString, bool> seen;
    const auto want = [&](const QString& path, const QString& title, int seconds) {
        if (path.startsWith(QLatin1String(kVideoPrefix)) && !seen.contains(path)) {
            seen.insert(path, true);
            wanted.push_back({path, title, seconds});
        }
    };
    for (const auto& student : data.students) {
        for (const auto& institution : student.institutions) {
            for (const auto& term : institution.terms) {
                for (const auto& lesson : term.lessons) {
                    if (!lesson.recordedVideoPath.isEmpty()) {
                        want(lesson.recordedVideoPath, lesson.title, kRecordedSeconds);
                    }
                    for (int i = 0; i < lesson.replay.size(); ++i) {
                        const auto& segment = lesson.replay.at(i);
                        // For example, the second of three replay segments of "Algebra" is titled
                        // "Algebra (2/3)".
                        want(segment.videoPath,
                             QStringLiteral("%1 (%2/%3)").arg(lesson.title).arg(i + 1).arg(lesson.replay.size()),
                             qBound(1, segment.durationSeconds, kLongestSegmentSeconds));
                    }
                }
            }
        }
    }
    return wanted;
}

// The live lessons that are on now: stream path -> title.
QMap<QString, QString> liveStreams(const DemoData& data)
{
    QMap<QString, QString> streams;
    for (const auto& student : data.students) {
        for (const auto& institution : student.institutions) {
            for (const auto& term : institution.terms) {
                for (const auto& lesson : term.lessons) {
                    // Only Live and LiveRaiseHand lessons count. Their rtmpPullUrl must be a path
                    // starting with '/', which becomes the stream path after the RTMP base URL.
                    const bool live =
                        lesson.courseType == DemoData::Live || lesson.courseType == DemoData::LiveRaiseHand;
                    if (live && lesson.liveStatus == DemoData::LiveNow &&
                        lesson.rtmpPullUrl.startsWith(QLatin1Char('/'))) {
                        // When two lessons share a stream path, QMap::insert keeps the later
                        // title.
                        streams.insert(lesson.rtmpPullUrl, lesson.title);
                    }
                }
            }
        }
    }
    return streams;
}

// Gives 64 KiB from a Mersenne Twister with a fixed seed: the same bytes on every run, and not a
// playable MP4.
QByteArray notAVideo()
{
    QByteArray bytes(64 * 1024, '\0');
    std::mt19937 random(17);
    for (char& c : bytes) {
        c = char(random());
    }
    return bytes;
}

}  // namespace

struct LessonMedia::State {
    State(HttpServer& web, MediaTools tools) : web(web), tools(tools), live(tools) {}

    HttpServer& web;
    const MediaTools tools;

    std::mutex mutex;  // everything below but the videos
    LiveServer live;
    quint16 livePort = 0;  // kept across StopLiveServer
    std::map<QString, std::unique_ptr<LivePublisher>> publishers;
    QMap<QString, QString> publishedTitles;  // what RestartLiveServer publishes again
    // RtmpPort reports this port while no live server has one, so clients that connect are
    // refused.
    RefusingPort refusing;

    // It is mutable so that CurrentVideos, and so const VideoPaths, can lock it.
    mutable std::mutex videoMutex;
    // The table is replaced whole and never changed in place. A reader's shared_ptr keeps its
    // snapshot alive even if Stop resets this meanwhile.
    std::shared_ptr<const QHash<QString, QByteArray>> videos;

    std::shared_ptr<const QHash<QString, QByteArray>> CurrentVideos() const
    {
        std::lock_guard<std::mutex> lock(videoMutex);
        return videos;
    }

    // The caller holds mutex. The old publisher for the path is erased first, so there are never
    // two for one stream. The result is false, with no publisher kept, when the live server is
    // down or ffmpeg does not start.
    bool StartPublisherLocked(const QString& path, const QString& title)
    {
        publishers.erase(path);
        if (!live.IsRunning()) {
            return false;
        }
        auto publisher = std::make_unique<LivePublisher>(tools, title);
        if (!publisher->Start(QStringLiteral("rtmp://127.0.0.1:%1%2").arg(live.Port()).arg(path))) {
            return false;
        }
        publishers.emplace(path, std::move(publisher));
        return true;
    }
};

// The route is registered once for the object's life. The lambda captures a weak_ptr, so the
// HttpServer storing it does not keep State alive.
LessonMedia::LessonMedia(HttpServer& web, MediaTools tools) : state_(std::make_shared<State>(web, std::move(tools)))
{
    const std::weak_ptr<State> weak = state_;
    web.SetPrefixHandler(QString::fromLatin1(kVideoPrefix), [weak](const HttpRequest& request) {
        const auto state = weak.lock();
        const auto videos = state ? state->CurrentVideos() : nullptr;
        if (!videos) {
            // No videos (not started, or no ffmpeg to make them): the connection ends
            // unanswered, as a dead media server's would.
            if (ConnectionStream* connection = LoopbackHttpCore::CurrentConnection()) {
                connection->Drop();
            }
            return HttpReply::WithStatus(503);
        }
        const auto found = videos->constFind(request.path);
        if (found == videos->constEnd()) {
            return HttpReply::WithStatus(404);
        }
        // Players read the index, then seek by range requests. Given the whole file
        // and 206, the HTTP library cuts out the asked-for range and writes its
        // Content-Range (or answers 416); with 200 it would send everything.
        const bool ranged = !request.Header(QByteArrayLiteral("Range")).isEmpty();
        // The usual types of a media server: HLS playlists and their MPEG-TS segments.
        QByteArray type = QByteArrayLiteral("video/mp4");
        if (request.path.endsWith(QLatin1String(".m3u8"))) {
            type = QByteArrayLiteral("application/vnd.apple.mpegurl");
        } else if (request.path.endsWith(QLatin1String(".ts"))) {
            type = QByteArrayLiteral("video/mp2t");
        }
        HttpReply reply = HttpReply::Bytes(type, *found, ranged ? 206 : 200);
        // This header is sent on every reply so players know they may seek with range requests.
        reply.headers.append({QByteArrayLiteral("Accept-Ranges"), QByteArrayLiteral("bytes")});
        return reply;
    });
}

// Stop runs before the route is removed. Requests in between find no videos and are dropped.
LessonMedia::~LessonMedia()
{
    Stop();
    state_->web.RemoveRoute(QString::fromLatin1(kVideoPrefix));
}

// Sets up as much as the installed tools allow. The result is false when packages are missing, the
// live server cannot start, or any publisher fails.
bool LessonMedia::Start(const DemoData& data, quint16 rtmpPort)
{
    const QString missing = state_->tools.MissingPackages();
    if (!missing.isEmpty()) {
        qCWarning(lcMedia).noquote() << "lesson media: install the Debian package(s)" << missing
                                     << "(live, recorded and replay lessons fail as without network)";
    }
    // ok starts false when anything is missing and stays false from then on.
    bool ok = missing.isEmpty();

    // Videos are made outside both locks, since each ffmpeg run may take up to a minute; only the
    // finished table is swapped in.
    if (state_->tools.HasFfmpeg()) {
        auto videos =
            std::make_shared<const QHash<QString, QByteArray>>(MediaFiles(state_->tools).Make(wantedVideos(data)));
        std::lock_guard<std::mutex> lock(state_->videoMutex);
        state_->videos = std::move(videos);
    }

    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->tools.HasLiveServer()) {
        // An already running server is kept, because LiveServer::Start refuses one that runs and
        // would otherwise count as a failure.
        if (state_->live.IsRunning() || state_->live.Start(rtmpPort)) {
            state_->livePort = state_->live.Port();
            const QMap<QString, QString> streams = liveStreams(data);
            for (auto it = streams.cbegin(); it != streams.cend(); ++it) {
                // The title is recorded even when its publisher fails, so RestartLiveServer tries
                // it again.
                state_->publishedTitles.insert(it.key(), it.value());
                // The call comes before && so that every stream is tried after a failure; with ok
                // first it would short-circuit and skip the rest.
                ok = state_->StartPublisherLocked(it.key(), it.value()) && ok;
            }
        } else {
            ok = false;
        }
    }
    return ok;
}

void LessonMedia::Stop()
{
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->publishers.clear();
        state_->publishedTitles.clear();
        state_->live.Stop();
        // Clearing the port makes RestartLiveServer fail and RtmpPort fall back to the refusing
        // port.
        state_->livePort = 0;
    }
    std::lock_guard<std::mutex> lock(state_->videoMutex);
    state_->videos.reset();
}

QString LessonMedia::LiveBaseUrl() const
{
    return QStringLiteral("rtmp://127.0.0.1:%1").arg(RtmpPort());
}

quint16 LessonMedia::RtmpPort() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    // Without a live server, URLs point at the bound but non-listening port, so players see a
    // refused connection.
    return state_->livePort != 0 ? state_->livePort : state_->refusing.Port();
}

bool LessonMedia::StartPublisher(const QString& streamPath, const QString& title)
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    // The title is stored before the start, so a later RestartLiveServer republishes it even if
    // this start fails.
    state_->publishedTitles.insert(streamPath, title);
    return state_->StartPublisherLocked(streamPath, title);
}

void LessonMedia::StopPublisher(const QString& streamPath)
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    // The title is dropped as well, so RestartLiveServer will not bring this stream back.
    state_->publishedTitles.remove(streamPath);
    state_->publishers.erase(streamPath);
}

bool LessonMedia::IsPublishing(const QString& streamPath)
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    const auto it = state_->publishers.find(streamPath);
    // A publisher whose ffmpeg has ended, for example after the live server went away, counts as
    // not publishing.
    return it != state_->publishers.end() && it->second->IsRunning();
}

// Unlike Stop, this keeps livePort and publishedTitles, so RestartLiveServer can bring the same
// streams back on the same port.
void LessonMedia::StopLiveServer()
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->publishers.clear();
    state_->live.Stop();
}

bool LessonMedia::RestartLiveServer()
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    // This fails after Stop (port 0), or when the old port cannot be bound again.
    if (state_->livePort == 0 || !state_->live.Start(state_->livePort)) {
        return false;
    }
    bool ok = true;
    for (auto it = state_->publishedTitles.cbegin(); it != state_->publishedTitles.cend(); ++it) {
        ok = state_->StartPublisherLocked(it.key(), it.value()) && ok;
    }
    return ok;
}

bool LessonMedia::IsLiveServerRunning()
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->live.IsRunning();
}

void LessonMedia::ServeMissingFile(const QString& path)
{
    state_->web.FailWithStatus(path, 404);
}

void LessonMedia::ServeBrokenFile(const QString& path)
{
    // The reply carries the fixed random bytes labelled video/mp4.
    state_->web.ReplaceAnswer(path, HttpReply::Bytes("video/mp4", notAVideo()));
}

void LessonMedia::ServeFileNormally(const QString& path)
{
    state_->web.ClearScript(path);
}

QVector<QString> LessonMedia::VideoPaths() const
{
    const auto videos = state_->CurrentVideos();
    // The list is empty when no videos were made; its order follows the QHash, not any sort.
    return videos ? QVector<QString>(videos->keyBegin(), videos->keyEnd()) : QVector<QString>();
}

QVector<pid_t> LessonMedia::ProcessIds()
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    QVector<pid_t> ids;
    // A pid of 0 means not running and is skipped; the list holds the live server and each running
    // publisher.
    if (const pid_t live = state_->live.Pid()) {
        ids.push_back(live);
    }
    for (auto& p : state_->publishers) {
        if (const pid_t id = p.second->Pid()) {
            ids.push_back(id);
        }
    }
    return ids;
}

QString LessonMedia::MissingPackages() const
{
    return state_->tools.MissingPackages();
}

}  // namespace school::media
