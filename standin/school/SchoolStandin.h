#pragma once

#include "http/HttpServer.h"

#include <QString>

#include <memory>

namespace school {

// The local stand-in of the school's services, started in-process by tests (port 0)
// and by the demo program (fixed demo ports). It binds 127.0.0.1 only and runs on
// its own threads. Construct, optionally adjust, start, drive through the parts'
// APIs, stop (the destructor stops too).
class SchoolStandin {
public:
    SchoolStandin();
    ~SchoolStandin();
    SchoolStandin(const SchoolStandin&) = delete;
    SchoolStandin& operator=(const SchoolStandin&) = delete;

    // Starts every service; the web service on the given port (0: any free port).
    // False, with nothing left running, when a service cannot start.
    bool start(quint16 webPort = 0);
    // Stops every service and joins their threads; never waits for a client.
    void stop();

    quint16 webPort() const;
    // "http://127.0.0.1:<web port>": the base URL of the web service, the sign-in
    // page and the board page.
    QString baseUrl() const;

    // The HTTP server behind the web service and the pages: scripting and records.
    HttpServer& http();

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace school
