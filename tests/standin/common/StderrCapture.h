#pragma once

// Captures the process's stderr, where the stand-ins write their log lines.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <unistd.h>

namespace standintest {

// Sends everything the process writes to stderr into a file while it lives.
class StderrCapture {
public:
    explicit StderrCapture(const QString& path) : path_(path)
    {
        saved_ = ::dup(2);
        const int fd = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~StderrCapture()
    {
        ::dup2(saved_, 2);
        ::close(saved_);
    }
    QByteArray Text() const
    {
        QFile file(path_);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QString path_;
    int saved_ = -1;
};

}  // namespace standintest
