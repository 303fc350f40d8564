/*
 * Make turns the wanted videos into bytes keyed by request path, running ffmpeg only for files not
 * already cached on disk. Each cache name is a hash of everything that shapes the file, so changed
 * arguments or a changed title give a new name. Jobs start in order with at most three ffmpeg runs
 * at once; at three, the oldest is finished before the next one starts. Finishing waits for the
 * run, renames its partial output into place, and reads the result. A failed job adds nothing to
 * the result.
 */
#include "media/MediaFiles.h"

#include "media/ChildProcess.h"
#include "media/MediaLog.h"
#include "media/TestPicture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <deque>
#include <memory>
#include <vector>

#include <unistd.h>

namespace school::media {

namespace {

// Files made at once; each ffmpeg run uses up to two encoding threads.
constexpr int kParallelRuns = 3;
// After 60 s a run is killed, and its output is then treated as failed.
constexpr int kRunTimeoutMs = 60000;

// A path ending in this is an HLS video-on-demand recording: its playlist with 2 s
// MPEG-TS segments beside it (seg0.ts, seg1.ts, ...), as CDNs serve recordings.
constexpr char kPlaylistSuffix[] = ".m3u8";

struct Job {
    QString path;
    QString file;  // for a playlist, the folder that holds it and its segments
    // This stays empty when no run was started; finish then only reads what is in the cache.
    QString partial;
    std::unique_ptr<ChildProcess> process;
    bool playlist = false;
};

bool IsPlaylist(const QString& path)
{
    return path.endsWith(QLatin1String(kPlaylistSuffix));
}

// Reads what was made for the job into made: the file, or the playlist and every
// segment, each at its path beside the playlist's.
void ReadMade(const Job& job, QHash<QString, QByteArray>* made)
{
    if (!job.playlist) {
        QFile file(job.file);
        if (file.open(QIODevice::ReadOnly)) {
            made->insert(job.path, file.readAll());
        }
        return;
    }
    // For example, path "/media/a/rec.m3u8" gives "/media/a/", so segment seg0.ts is served as
    // "/media/a/seg0.ts".
    const QString folder = job.path.left(job.path.lastIndexOf(QLatin1Char('/')) + 1);
    const QDir dir(job.file);
    for (const QString& name : dir.entryList(QDir::Files)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        // Any .m3u8 file in the folder is stored under the requested playlist path.
        made->insert(name.endsWith(QLatin1String(kPlaylistSuffix)) ? job.path : folder + name, file.readAll());
    }
}

bool Made(const Job& job)
{
    if (!job.playlist) {
        // An empty file counts as not made.
        return QFileInfo(job.file).size() > 0;
    }
    return QFileInfo(job.file + QStringLiteral("/index.m3u8")).size() > 0;
}

}  // namespace

MediaFiles::MediaFiles(MediaTools tools) : tools_(std::move(tools))
{
}

QString MediaFiles::CacheFolder()
{
    const QString configured = qEnvironmentVariable("CLASSVUE_MEDIA_CACHE");
    if (!configured.isEmpty()) {
        return configured;
    }
    // The user id is added so that different users do not share one folder.
    return QDir::tempPath() + QStringLiteral("/classvue-media-cache-%1").arg(::getuid());
}

QHash<QString, QByteArray> MediaFiles::Make(const QVector<Wanted>& wanted) const
{
    QHash<QString, QByteArray> made;
    if (!tools_.HasFfmpeg() || wanted.isEmpty()) {
        return made;
    }
    const QString folder = CacheFolder();
    if (!QDir().mkpath(folder)) {
        qCWarning(lcMedia) << "cannot create the media cache folder" << folder;
        return made;
    }

    std::vector<Job> pending;
    for (const Wanted& w : wanted) {
        // The hash uses the fixed text "CAPTION" instead of the real caption path, which holds the
        // process id, so the name stays stable across runs.
        const QStringList arguments = TestPicture::arguments(tools_, QStringLiteral("CAPTION"), w.durationSeconds);
        // The name covers everything the file is made of, so a change makes a new one.
        QCryptographicHash hash(QCryptographicHash::Sha1);
        hash.addData(arguments.join(QLatin1Char('\n')).toUtf8());
        hash.addData(w.title.toUtf8());
        if (w.indexAtEnd) {
            hash.addData("index at end");
        }
        Job job;
        job.path = w.path;
        job.playlist = IsPlaylist(w.path);
        // The name is the first 20 hex digits of the SHA-1, with ".hls" for a folder or ".mp4" for
        // a file.
        job.file = folder + QLatin1Char('/') + QString::fromLatin1(hash.result().toHex().left(20)) +
                   (job.playlist ? QStringLiteral(".hls") : QStringLiteral(".mp4"));
        pending.push_back(std::move(job));
    }

    const auto finish = [&made](Job& job) {
        if (!job.partial.isEmpty()) {
            int code = -1;
            // When the wait times out the run is stopped, code stays -1, and the output counts as
            // failed.
            if (!job.process->WaitForExit(kRunTimeoutMs, &code)) {
                job.process->Stop();
            }
            const QString output = job.playlist ? job.partial + QStringLiteral("/index.m3u8") : job.partial;
            const bool ok = code == 0 && QFileInfo(output).size() > 0;
            // Parallel stand-ins may make the same file: each writes its own partial
            // file (or folder) and renames it into place, which is atomic.
            if (!ok ||
                ::rename(QFile::encodeName(job.partial).constData(), QFile::encodeName(job.file).constData()) != 0) {
                if (!Made(job)) {
                    qCWarning(lcMedia) << "could not make the video for" << job.path << "(ffmpeg exit" << code << ")";
                }
                if (job.playlist) {
                    QDir(job.partial).removeRecursively();
                } else {
                    QFile::remove(job.partial);
                }
            }
            // The caption file is removed whatever the outcome.
            QFile::remove(job.partial + QStringLiteral(".txt"));
        }
        ReadMade(job, &made);
    };

    std::deque<Job*> running;
    for (size_t i = 0; i < pending.size(); ++i) {
        Job& job = pending[i];
        // An already cached file is read at once without running ffmpeg.
        if (Made(job)) {
            finish(job);
            continue;
        }
        const Wanted& w = wanted.at(int(i));
        job.partial = job.file + QStringLiteral(".part-%1-%2").arg(::getpid()).arg(i);
        const QString caption = job.partial + QStringLiteral(".txt");
        if (!TestPicture::writeCaption(caption, w.title, QStringLiteral("%{pts:hms}"))) {
            // Clearing the partial path means the job is never run or read, so it adds nothing.
            job.partial.clear();
            continue;
        }
        QStringList arguments = TestPicture::arguments(tools_, caption, w.durationSeconds);
        if (job.playlist) {
            if (!QDir().mkpath(job.partial)) {
                job.partial.clear();
                continue;
            }
            // ffmpeg writes 2 s segments named seg0.ts, seg1.ts, and so on, with index.m3u8,
            // inside the partial folder, which is later renamed as a whole.
            arguments << QStringLiteral("-shortest") << QStringLiteral("-f") << QStringLiteral("hls")
                      << QStringLiteral("-hls_playlist_type") << QStringLiteral("vod") << QStringLiteral("-hls_time")
                      << QStringLiteral("2") << QStringLiteral("-hls_segment_filename")
                      << job.partial + QStringLiteral("/seg%d.ts") << QStringLiteral("-y")
                      << job.partial + QStringLiteral("/index.m3u8");
        } else {
            arguments << QStringLiteral("-shortest");
            // +faststart puts the MP4 index at the front; indexAtEnd leaves it at the end.
            if (!w.indexAtEnd) {
                arguments << QStringLiteral("-movflags") << QStringLiteral("+faststart");
            }
            arguments << QStringLiteral("-f") << QStringLiteral("mp4") << QStringLiteral("-y") << job.partial;
        }
        job.process = std::make_unique<ChildProcess>();
        // All runs append to one ffmpeg.log in the cache folder.
        if (!job.process->Start(tools_.ffmpeg, arguments, folder + QStringLiteral("/ffmpeg.log"))) {
            job.partial.clear();
            continue;
        }
        running.push_back(&job);
        // When three runs are going, the oldest is waited on before the loop continues.
        if (running.size() >= kParallelRuns) {
            finish(*running.front());
            running.pop_front();
        }
    }
    // The runs still going are finished in the order they started.
    for (Job* job : running) {
        finish(*job);
    }
    return made;
}

}  // namespace school::media
