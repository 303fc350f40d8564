/*
 * Turns each of the two desktop operations into a DesktopOpenRequest and hands it to Perform.
 * Perform sends the request to the test hook when one is set; otherwise it starts the program
 * detached or opens the URL. The hook lives in a function-local static, so it exists before the
 * first request, and SetDesktopOpenHook replaces it for all later ones.
 */
#include "DesktopOpen.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <glog/logging.h>

#include "QtLogText.h"
#include "Setting.h"

namespace {

std::function<void(const DesktopOpenRequest&)>& Hook()
{
    static std::function<void(const DesktopOpenRequest&)> hook;
    return hook;
}

void Perform(const DesktopOpenRequest& request)
{
    if (Hook()) {
        Hook()(request);
        return;
    }
    // A set program wins over the URL, and it starts with no arguments.
    if (!request.program.isEmpty()) {
        if (!QProcess::startDetached(request.program, QStringList(), request.workingDirectory))
            LOG(WARNING) << "OpenLocalFile: cannot start " << common::EscapedForLog(request.program);
        return;
    }
    // The logged URL drops its query part.
    if (!QDesktopServices::openUrl(request.url))
        LOG(WARNING) << "cannot open " << common::EscapedForLog(request.url.toString(QUrl::RemoveQuery))
                     << " with the desktop's URL handler";
}

}  // namespace

void OpenLiveToolPage()
{
    DesktopOpenRequest request;
    request.url = QUrl(platform::WebSiteBaseUrl() + QStringLiteral("/liveTool?id=1"));
    Perform(request);
}

void OpenLocalFile(const QString& name)
{
    const QString directory = QDir::currentPath();
    const QString path = directory + QLatin1Char('/') + name;
    const QFileInfo file(path);
    DesktopOpenRequest request;
    // A directory or a missing file fails this test, so it goes to the URL handler as a file URL.
    if (file.isFile() && file.isExecutable()) {
        request.program = path;
        request.workingDirectory = directory;
    } else {
        request.url = QUrl::fromLocalFile(path);
    }
    Perform(request);
}

void SetDesktopOpenHook(std::function<void(const DesktopOpenRequest&)> hook)
{
    Hook() = std::move(hook);
}
