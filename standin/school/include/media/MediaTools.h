#pragma once

#include <QString>

namespace school::media {

// Where the outside programs of the lesson media are: nginx with its RTMP module
// for the live server, ffmpeg for the publishers and the recorded files. A missing
// one leaves its path empty; MissingPackages names the Debian packages to install.
struct MediaTools {
    QString nginx;       // the nginx program
    QString rtmpModule;  // the RTMP module, loaded by its full path
    QString ffmpeg;      // the ffmpeg program
    QString fontFile;    // a font with Chinese glyphs for the titles; empty: ffmpeg's default

    static MediaTools Find();

    bool HasLiveServer() const { return !nginx.isEmpty() && !rtmpModule.isEmpty(); }
    bool HasFfmpeg() const { return !ffmpeg.isEmpty(); }
    // "nginx-light libnginx-mod-rtmp ffmpeg", or the part of it that is missing;
    // empty when everything is there.
    QString MissingPackages() const;
};

}  // namespace school::media
