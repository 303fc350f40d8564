#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

#include <string>

namespace testsupport {

// A FIFO in a temporary folder of its own, for a redirect to file:// that must
// never be followed: whoever opens it for reading shows up as its reader (a
// writer's non-blocking open succeeds, looked at every few milliseconds on the
// thread that made it), and reads nothing from it.
class FifoTrap {
public:
    explicit FifoTrap(const QString& fileName);

    bool Made() const { return made_; }
    // Its path, to name in a file:// address.
    std::string Path() const { return path_.toStdString(); }
    bool Opened() const { return opened_; }

private:
    QTemporaryDir folder_;
    QByteArray path_;
    bool made_ = false;
    bool opened_ = false;
    QTimer watch_;
};

}  // namespace testsupport
