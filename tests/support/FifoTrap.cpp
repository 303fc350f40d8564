/*
 * Makes the FIFO and starts a 5 ms timer that tries a non-blocking write-only open. Such an open
 * fails while no reader holds the FIFO open, so its success marks a reader.
 */
#include "FifoTrap.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

FifoTrap::FifoTrap(const QString& fileName)
{
    path_ = QFile::encodeName(folder_.filePath(fileName));
    made_ = folder_.isValid() && ::mkfifo(path_.constData(), 0600) == 0;
    watch_.setInterval(5);
    QObject::connect(&watch_, &QTimer::timeout, [this] {
        const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            opened_ = true;
            ::close(fd);
        }
    });
    watch_.start();
}

}  // namespace testsupport
