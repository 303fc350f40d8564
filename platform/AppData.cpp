/*
 * Finds the user's data folder from XDG_DATA_HOME or HOME, joins relative paths onto it, and
 * creates owner-only folders beneath it. UserDataPath builds on UserDataFolder, and
 * MakePrivateUserFolder builds on both. Nothing is cached, so every call reads the environment
 * again.
 */
#include "AppData.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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
        // An unset or empty HOME falls back to Qt's own home folder.
        if (home.isEmpty())
            home = QDir::homePath();
        folder = home + QStringLiteral("/.local/share");
    }
    // Trailing slashes are removed but a lone root is kept: "/data//" becomes "/data", and "/"
    // stays "/".
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

QString UserDataPath(const QString& relativePath)
{
    QString relative = relativePath;
    // Leading slashes are dropped so the part is always appended to the base; a root base skips
    // the extra slash, so "x" gives "/x".
    while (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    const QString base = UserDataFolder();
    return base == QLatin1String("/") ? base + relative : base + QLatin1Char('/') + relative;
}

bool MakePrivateUserFolder(const QString& relativePath)
{
    const QString folder = UserDataPath(relativePath);
    if (!QDir().mkpath(folder))
        return false;
    QString inside = UserDataFolder();
    if (!inside.endsWith(QLatin1Char('/')))
        inside += QLatin1Char('/');
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    // From the folder up to (not including) the user data folder.
    bool allPrivate = true;
    // Walks upward with QFileInfo::path from the cleaned folder and stops before the data folder
    // itself. With "a/b" it sets .../a/b and then .../a. A level that fails makes the result
    // false, but the walk still goes on.
    for (QString level = QDir::cleanPath(folder); level.size() > inside.size() && level.startsWith(inside);
         level = QFileInfo(level).path()) {
        if (!QFile::setPermissions(level, ownerOnly))
            allPrivate = false;
    }
    return allPrivate;
}

}  // namespace platform
