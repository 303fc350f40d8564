#pragma once

#include <QByteArray>
#include <QString>

namespace school {

// The Content-Type for a file name, by its extension (letter case ignored);
// "application/octet-stream" for an unknown one. Text types carry charset=utf-8.
QByteArray MimeTypeForFileName(const QString& fileName);

}  // namespace school
