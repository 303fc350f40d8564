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
constexpr int kRecordedSeconds = 20;
constexpr int kLongestSegmentSeconds = 60;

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
                    const bool live =
                        lesson.courseType == DemoData::Live || lesson.courseType == DemoData::LiveRaiseHand;
                    if (live && lesson.liveStatus == DemoData::LiveNow &&
                        lesson.rtmpPullUrl.startsWith(QLatin1Char('/'))) {
                        streams.insert(lesson.rtmpPullUrl, lesson.title);
                    }
                }
            }
        }
    }
    return streams;
}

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
    quint16 livePort = 0;  // kept across stopLiveServer
    std::map<QString, std::unique_ptr<LivePublisher>> publishers;
    QMap<QString, QString> publishedTitles;  // what restartLiveServer publishes again
    RefusingPort refusing;

    mutable std::mutex videoMutex;
    std::shared_ptr<const QHash<QString, QByteArray>> videos;

    std::shared_ptr<const QHash<QString, QByteArray>> currentVideos() const
    {
        std::lock_guard<std::mutex> lock(videoMutex);
        return videos;
    }

    bool startPublisherLocked(const QString& path, const QString& title)
    {
        publishers.erase(path);
        if (!live.isRunning()) {
            return false;
        }
        auto publisher = std::make_unique<LivePublisher>(tools, title);
        if (!publisher->start(QStringLiteral("rtmp://127.0.0.1:%1%2").arg(live.port()).arg(path))) {
            return false;
        }
        publishers.emplace(path, std::move(publisher));
        return true;
    }
};

LessonMedia::LessonMedia(HttpServer& web, MediaTools tools) : state_(std::make_shared<State>(web, std::move(tools)))
{
    const std::weak_ptr<State> weak = state_;
    web.setPrefixHandler(QString::fromLatin1(kVideoPrefix), [weak](const HttpRequest& request) {
        const auto state = weak.lock();
        const auto videos = state ? state->currentVideos() : nullptr;
        if (!videos) {
            // No videos (not started, or no ffmpeg to make them): the connection ends
            // unanswered, as a dead media server's would.
            if (ConnectionStream* connection = LoopbackHttpCore::currentConnection()) {
                connection->drop();
            }
            return HttpReply::withStatus(503);
        }
        const auto found = videos->constFind(request.path);
        if (found == videos->constEnd()) {
            return HttpReply::withStatus(404);
        }
        // Players read the index, then seek by range requests. Given the whole file
        // and 206, the HTTP library cuts out the asked-for range and writes its
        // Content-Range (or answers 416); with 200 it would send everything.
        const bool ranged = !request.header(QByteArrayLiteral("Range")).isEmpty();
        HttpReply reply = HttpReply::bytes(QByteArrayLiteral("video/mp4"), *found, ranged ? 206 : 200);
        reply.headers.append({QByteArrayLiteral("Accept-Ranges"), QByteArrayLiteral("bytes")});
        return reply;
    });
}

LessonMedia::~LessonMedia()
{
    stop();
    state_->web.removeRoute(QString::fromLatin1(kVideoPrefix));
}

bool LessonMedia::start(const DemoData& data, quint16 rtmpPort)
{
    const QString missing = state_->tools.missingPackages();
    if (!missing.isEmpty()) {
        qCWarning(lcMedia).noquote() << "lesson media: install the Debian package(s)" << missing
                                     << "(live, recorded and replay lessons fail as without network)";
    }
    bool ok = missing.isEmpty();

    if (state_->tools.hasFfmpeg()) {
        auto videos =
            std::make_shared<const QHash<QString, QByteArray>>(MediaFiles(state_->tools).make(wantedVideos(data)));
        std::lock_guard<std::mutex> lock(state_->videoMutex);
        state_->videos = std::move(videos);
    }

    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->tools.hasLiveServer()) {
        if (state_->live.isRunning() || state_->live.start(rtmpPort)) {
            state_->livePort = state_->live.port();
            const QMap<QString, QString> streams = liveStreams(data);
            for (auto it = streams.cbegin(); it != streams.cend(); ++it) {
                state_->publishedTitles.insert(it.key(), it.value());
                ok = state_->startPublisherLocked(it.key(), it.value()) && ok;
            }
        } else {
            ok = false;
        }
    }
    return ok;
}

void LessonMedia::stop()
{
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->publishers.clear();
        state_->publishedTitles.clear();
        state_->live.stop();
        state_->livePort = 0;
    }
    std::lock_guard<std::mutex> lock(state_->videoMutex);
    state_->videos.reset();
}

QString LessonMedia::liveBaseUrl() const
{
    return QStringLiteral("rtmp://127.0.0.1:%1").arg(rtmpPort());
}

quint16 LessonMedia::rtmpPort() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->livePort != 0 ? state_->livePort : state_->refusing.port();
}

bool LessonMedia::startPublisher(const QString& streamPath, const QString& title)
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->publishedTitles.insert(streamPath, title);
    return state_->startPublisherLocked(streamPath, title);
}

void LessonMedia::stopPublisher(const QString& streamPath)
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->publishedTitles.remove(streamPath);
    state_->publishers.erase(streamPath);
}

bool LessonMedia::isPublishing(const QString& streamPath)
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    const auto it = state_->publishers.find(streamPath);
    return it != state_->publishers.end() && it->second->isRunning();
}

void LessonMedia::stopLiveServer()
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->publishers.clear();
    state_->live.stop();
}

bool LessonMedia::restartLiveServer()
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->livePort == 0 || !state_->live.start(state_->livePort)) {
        return false;
    }
    bool ok = true;
    for (auto it = state_->publishedTitles.cbegin(); it != state_->publishedTitles.cend(); ++it) {
        ok = state_->startPublisherLocked(it.key(), it.value()) && ok;
    }
    return ok;
}

bool LessonMedia::isLiveServerRunning()
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->live.isRunning();
}

void LessonMedia::serveMissingFile(const QString& path)
{
    state_->web.failWithStatus(path, 404);
}

void LessonMedia::serveBrokenFile(const QString& path)
{
    state_->web.replaceAnswer(path, HttpReply::bytes("video/mp4", notAVideo()));
}

void LessonMedia::serveFileNormally(const QString& path)
{
    state_->web.clearScript(path);
}

QVector<QString> LessonMedia::videoPaths() const
{
    const auto videos = state_->currentVideos();
    return videos ? QVector<QString>(videos->keyBegin(), videos->keyEnd()) : QVector<QString>();
}

QVector<pid_t> LessonMedia::processIds()
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    QVector<pid_t> ids;
    if (const pid_t live = state_->live.pid()) {
        ids.push_back(live);
    }
    for (auto& p : state_->publishers) {
        if (const pid_t id = p.second->pid()) {
            ids.push_back(id);
        }
    }
    return ids;
}

QString LessonMedia::missingPackages() const
{
    return state_->tools.missingPackages();
}

}  // namespace school::media
