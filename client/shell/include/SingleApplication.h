#pragma once

#include <QApplication>

#include <memory>

class QLockFile;

// The client's application object, of which one runs per user and application id.
// The first instance holds a lock file in the user's data folder for its whole
// life; a later instance finds the lock taken and reports isRunning(). The running
// instance is not signalled. A lock left by a process that died is taken over.
// Only a lock held by a live instance counts as running: a lock that cannot be
// made at all (an unusable data folder) leaves isRunning() false and says why in
// LockProblem().
class SingleApplication : public QApplication {
    Q_OBJECT
public:
    SingleApplication(const QString& appId, int& argc, char** argv);
    ~SingleApplication() override;

    // True when another instance with the same id holds the lock.
    bool isRunning() const;
    // Why this instance runs without the lock; empty when it holds it or another
    // instance does.
    QString LockProblem() const { return lockProblem_; }

    // Where the lock of the given id lives (for tests).
    static QString LockFilePath(const QString& appId);

private:
    std::unique_ptr<QLockFile> lock_;
    bool running_ = false;
    QString lockProblem_;
};
