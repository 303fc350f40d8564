#pragma once

// The Classvue program (or another Qt program) run as a process of its own against
// the school stand-in, and its windows as the X server lists them (through xdotool).

#include <QProcess>
#include <QString>
#include <QStringList>

namespace testsupport {

// Where a started program lives: its user data folder ($XDG_DATA_HOME), its
// working folder (crash dumps go there) and the school's web-service and web-site
// base URL.
struct ClientPlace {
    QString dataHome;
    QString workDir;
    QString webBaseUrl;
};

// Starts program with arguments in that place, its standard error passed through
// to ours; false when it did not start within 10 s.
bool StartClient(QProcess& process, const QString& program, const QStringList& arguments, const ClientPlace& place);

// xdotool with those arguments, its output lines; its exit code into exitCode. It
// is killed after 10 s.
QStringList Xdotool(const QStringList& arguments, int* exitCode = nullptr);

// The visible windows of the process, or only those whose title matches titleRegex.
QStringList VisibleWindows(qint64 pid, const QString& titleRegex = QString());

}  // namespace testsupport
