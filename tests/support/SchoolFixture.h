#pragma once

#include "SchoolStandin.h"

#include <QTemporaryDir>

namespace testsupport {

// The world of a client test: a fresh user data folder ($XDG_DATA_HOME) and the
// school stand-in on 127.0.0.1 with a port of its own, named by the client's
// web-service and web-site base URL settings. The stand-in stops with the fixture.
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
