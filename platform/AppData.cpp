#include "AppData.h"

#include <QByteArray>
#include <QDir>
#include <QtGlobal>

namespace platform {

QString UserDataFolder()
{
    // A relative XDG_DATA_HOME is invalid and ignored, as the XDG base directory
    // rules ask.
    const QString xdg = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    QString folder;
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg)) {
        folder = xdg;
    } else {
        QString home = QString::fromLocal8Bit(qgetenv("HOME"));
        if (home.isEmpty())
            home = QDir::homePath();
        folder = home + QStringLiteral("/.local/share");
    }
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

QString UserDataPath(const QString& relativePath)
{
    QString relative = relativePath;
    while (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    const QString base = UserDataFolder();
    return base == QLatin1String("/") ? base + relative : base + QLatin1Char('/') + relative;
}

}  // namespace platform
