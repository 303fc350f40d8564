#pragma once

#include "media/MediaTools.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>

namespace school::media {

// The recorded lessons' videos and the replay segments: small MP4 files (H.264 and
// AAC, index at the front unless asked otherwise) of the test picture with the
// lesson's title and the playing time drawn in, made with ffmpeg. A path ending in
// ".m3u8" is made as an HLS video-on-demand recording instead: the playlist at the
// path, its 2 s MPEG-TS segments seg0.ts, seg1.ts, ... beside it (relative URIs in
// the playlist). They are cached in a folder under the temporary folder, keyed by
// everything that goes into them, so only the first start of a machine makes them;
// never part of the sources.
class MediaFiles {
public:
    struct Wanted {
        QString path;   // where the web port serves it, "/media/..."
        QString title;  // drawn into the picture
        int durationSeconds = 0;
        // The index after the media, as ffmpeg writes an MP4 by default: a player
        // must read the file's end before it can play.
        bool indexAtEnd = false;
    };

    explicit MediaFiles(MediaTools tools);

    // Makes (or finds in the cache) every wanted file, several ffmpeg runs at once,
    // and reads them; path -> bytes (for a playlist, its segments too). Files that
    // could not be made are left out (and logged).
    QHash<QString, QByteArray> Make(const QVector<Wanted>& wanted) const;

    // The cache folder; CLASSVUE_MEDIA_CACHE overrides it.
    static QString CacheFolder();

private:
    MediaTools tools_;
};

}  // namespace school::media
