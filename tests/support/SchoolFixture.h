#pragma once

#include "SchoolStandin.h"

#include <QTemporaryDir>

namespace testsupport {

// The world of a client test: a fresh user data folder ($XDG_DATA_HOME) and the
// school stand-in on 127.0.0.1 with ports of its own, named by the client's
// settings: the web-service and web-site base URLs, the classroom service (instant
// messaging, audio/video, chat rooms), the board page's host, the record service
// with its CA file and the network-time server. The stand-in stops with the fixture.
class SchoolFixture {
public:
    // False when the folder or the stand-in could not be set up.
    bool Start();

    school::SchoolStandin& School() { return school_; }
    QString DataHome() const { return dataHome_.path(); }

private:
    QTemporaryDir dataHome_;
    school::SchoolStandin school_;
};

}  // namespace testsupport
