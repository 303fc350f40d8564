/*
 * Starts a program as a child process with its environment pointed at a given user data folder and
 * web base URL, and runs xdotool as a short-lived process to list windows. StartClient copies the
 * whole system environment before overriding four keys, so everything else the test runner set
 * still reaches the child. Xdotool's output lines are what VisibleWindows returns.
 */
#include "ClientProcess.h"

#include "WaitLimit.h"

#include <QProcessEnvironment>

namespace testsupport {

bool StartClient(QProcess& process, const QString& program, const QStringList& arguments, const ClientPlace& place)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), place.dataHome);
    env.insert(QStringLiteral("CLASSVUE_WEB_BASE_URL"), place.webBaseUrl);
    env.insert(QStringLiteral("CLASSVUE_SITE_BASE_URL"), place.webBaseUrl);
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(place.workDir);
    // ForwardedErrorChannel passes the child's standard error straight through to ours, while its
    // standard output stays readable through process.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    return process.waitForStarted(kWaitLimitMs);
}

QStringList Xdotool(const QStringList& arguments, int* exitCode)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    // On timeout the tool is killed and waited for again, so its exit code and any output are read
    // from a finished process.
    if (!tool.waitForFinished(kWaitLimitMs)) {
        tool.kill();
        tool.waitForFinished();
    }
    if (exitCode)
        *exitCode = tool.exitCode();
    // Empty pieces are dropped, so a trailing newline or no output at all adds no empty entry.
    return QString::fromUtf8(tool.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList VisibleWindows(qint64 pid, const QString& titleRegex)
{
    QStringList arguments{QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                          QString::number(pid)};
    // An empty titleRegex adds no --name filter, so every visible window of the process is listed.
    if (!titleRegex.isEmpty())
        arguments << QStringLiteral("--name") << titleRegex;
    return Xdotool(arguments);
}

}  // namespace testsupport
