#pragma once

// Collects what the process writes to standard error (the stand-ins' log lines, the
// engine's log until the engine is started) while it lives.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryFile>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace testsupport {

class StderrCapture {
public:
    // Into a temporary file that goes with the capture.
    StderrCapture()
    {
        temporary_.open();
        Redirect(temporary_.fileName());
    }
    // Into the file at path, created or emptied; it stays after the capture.
    explicit StderrCapture(const QString& path) { Redirect(path); }
    ~StderrCapture() { Restore(); }

    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Everything written so far.
    QByteArray Text() const
    {
        std::fflush(stderr);
        QFile file(path_);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Standard error goes where it went before again (the destructor does it too).
    void Restore()
    {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }

private:
    void Redirect(const QString& path)
    {
        path_ = path;
        std::fflush(stderr);
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0) {
            qWarning("standard error is not captured: %s cannot be written", qPrintable(path));
            return;
        }
        saved_ = ::dup(STDERR_FILENO);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }

    QTemporaryFile temporary_;
    QString path_;
    int saved_ = -1;
};

}  // namespace testsupport
