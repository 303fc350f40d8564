/*
 * Decides at construction whether another instance with the same appId is running. It does this by
 * trying once, without waiting, to take a lock file in the user data folder. The lock stays held
 * through lock_ for the object's lifetime. Any failure other than a held lock leaves running_
 * false and records a reason in lockProblem_, so the caller can still start without the lock.
 */
#include "SingleApplication.h"

#include "AppData.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>

SingleApplication::SingleApplication(const QString& appId, int& argc, char** argv) : QApplication(argc, argv)
{
    const QString path = LockFilePath(appId);
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        lockProblem_ = QStringLiteral("the folder %1 cannot be created").arg(folder);
        return;
    }
    lock_ = std::make_unique<QLockFile>(path);
    // Never stale by age: only a lock whose process has gone is taken over.
    lock_->setStaleLockTime(0);
    // A zero timeout tries once and returns at once.
    if (lock_->tryLock(0))
        return;
    switch (lock_->error()) {
    case QLockFile::LockFailedError:
        // Held by a live process, unless something else has the lock's name.
        if (QFileInfo(path).isFile())
            running_ = true;
        else
            lockProblem_ = QStringLiteral("%1 is in the way of the lock").arg(path);
        break;
    case QLockFile::PermissionError:
        lockProblem_ = QStringLiteral("no permission to create %1").arg(path);
        break;
    default:
        lockProblem_ = QStringLiteral("%1 cannot be created").arg(path);
        break;
    }
}

SingleApplication::~SingleApplication() = default;

bool SingleApplication::isRunning() const
{
    return running_;
}

QString SingleApplication::LockFilePath(const QString& appId)
{
    return platform::UserDataPath(appId + QStringLiteral(".instance.lock"));
}
