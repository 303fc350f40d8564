/*
 * Makes a handler that maps a URL under a prefix onto a file of a Qt resource folder, answering
 * odd names with 404 and other methods with 405.
 */
#include "http/ResourceFolderHandler.h"

#include "http/MimeType.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace school {

HttpHandler ResourceFolderHandler(const QString& urlPrefix, const QString& resourceFolder)
{
    return [urlPrefix, resourceFolder](const HttpRequest& request) {
        if (request.method != QLatin1String("GET") && request.method != QLatin1String("HEAD")) {
            return HttpReply::WithStatus(405);
        }
        // Cuts urlPrefix off by its length, then percent-decodes. Example: "/pages/" with
        // "/pages/a%20b.html" gives "a b.html".
        const QString name = QUrl::fromPercentEncoding(request.path.mid(urlPrefix.size()).toUtf8());
        const QStringList segments = name.split(QLatin1Char('/'));
        // Checked after decoding, so "%2e%2e" counts as ".."; empty segments reject "a//b" and a
        // trailing '/'.
        if (name.isEmpty() || name.contains(QLatin1Char('\\')) || segments.contains(QStringLiteral("..")) ||
            segments.contains(QStringLiteral(".")) || segments.contains(QString())) {
            return HttpReply::WithStatus(404);
        }
        const QString resource = resourceFolder + name;
        QFile file(resource);
        // Folders are refused, as are files that fail to open.
        if (QFileInfo(resource).isDir() || !file.open(QIODevice::ReadOnly)) {
            return HttpReply::WithStatus(404);
        }
        return HttpReply::Bytes(MimeTypeForFileName(name), file.readAll());
    };
}

}  // namespace school
