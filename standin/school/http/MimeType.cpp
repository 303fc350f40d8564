/*
 * Picks a Content-Type for a file from its last extension, lowercased, giving text types a utf-8
 * charset and any unlisted or missing extension application/octet-stream.
 */
#include "http/MimeType.h"

#include <QHash>

namespace school {

QByteArray MimeTypeForFileName(const QString& fileName)
{
    // A function-local static, built once on the first call.
    static const QHash<QString, QByteArray> kTypes = {
        {"html", "text/html; charset=utf-8"},
        {"htm", "text/html; charset=utf-8"},
        {"js", "application/javascript; charset=utf-8"},
        {"mjs", "application/javascript; charset=utf-8"},
        {"css", "text/css; charset=utf-8"},
        {"json", "application/json; charset=utf-8"},
        {"map", "application/json; charset=utf-8"},
        {"txt", "text/plain; charset=utf-8"},
        {"svg", "image/svg+xml"},
        {"png", "image/png"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"gif", "image/gif"},
        {"webp", "image/webp"},
        {"ico", "image/x-icon"},
        {"bmp", "image/bmp"},
        {"wasm", "application/wasm"},
        {"woff", "font/woff"},
        {"woff2", "font/woff2"},
        {"ttf", "font/ttf"},
        {"otf", "font/otf"},
        {"mp3", "audio/mpeg"},
        {"mp4", "video/mp4"},
        {"pdf", "application/pdf"},
    };
    // Only the text after the last dot counts: "archive.tar.gz" gives "gz" and so octet-stream,
    // and a name without a dot gives an empty extension, which also falls back.
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
    return kTypes.value(extension, QByteArrayLiteral("application/octet-stream"));
}

}  // namespace school
