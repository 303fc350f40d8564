#include "SingleApplication.h"

#include "AppData.h"

#include <QDir>
#include <QLockFile>

SingleApplication::SingleApplication(const QString& appId, int& argc, char** argv)
    : QApplication(argc, argv)
{
    const QString path = LockFilePath(appId);
    QDir().mkpath(QFileInfo(path).absolutePath());
    lock_ = std::make_unique<QLockFile>(path);
    // Never stale by age: only a lock whose process has gone is taken over.
    lock_->setStaleLockTime(0);
    running_ = !lock_->tryLock(0);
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
