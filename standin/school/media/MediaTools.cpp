/*
 * Locates the outside programs and files that the lesson media need. Find looks for nginx and
 * ffmpeg on PATH, then in the sbin folders, and checks fixed paths for the RTMP module and a CJK
 * font. MissingPackages turns each required entry that is still empty into a package name and
 * joins the names with spaces.
 */
#include "media/MediaTools.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

namespace school::media {

namespace {

// The result is empty when the program is found neither on PATH nor in /usr/sbin or /sbin.
QString findProgram(const QString& name)
{
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty()) {
        // nginx lives in sbin, which a user's PATH may lack.
        path = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    }
    return path;
}

// Returns the first candidate that exists as a regular file, so a folder at that path does not
// count; returns empty when none matches.
QString firstFile(const QStringList& candidates)
{
    for (const QString& c : candidates) {
        if (QFileInfo(c).isFile()) {
            return c;
        }
    }
    return QString();
}

}  // namespace

MediaTools MediaTools::Find()
{
    MediaTools tools;
    tools.nginx = findProgram(QStringLiteral("nginx"));
    tools.rtmpModule = firstFile({QStringLiteral("/usr/lib/nginx/modules/ngx_rtmp_module.so")});
    tools.ffmpeg = findProgram(QStringLiteral("ffmpeg"));
    tools.fontFile = firstFile({QStringLiteral("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"),
                                QStringLiteral("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc")});
    return tools;
}

// fontFile is not checked here, because drawtext works without it. With only ffmpeg absent, the
// result is "ffmpeg"; with nothing absent, it is an empty string.
QString MediaTools::MissingPackages() const
{
    QStringList missing;
    if (nginx.isEmpty()) {
        missing << QStringLiteral("nginx-light");
    }
    if (rtmpModule.isEmpty()) {
        missing << QStringLiteral("libnginx-mod-rtmp");
    }
    if (ffmpeg.isEmpty()) {
        missing << QStringLiteral("ffmpeg");
    }
    return missing.join(QLatin1Char(' '));
}

}  // namespace school::media
