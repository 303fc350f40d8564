#pragma once

// Opening pages and local programs through the desktop.

#include <QString>
#include <QUrl>

#include <functional>

// Opens the school web site's live-tool page (the web site base URL followed by
// "/liveTool?id=1") in the default browser. Returns at once; a failure is logged.
void OpenLiveToolPage();

// Opens the file of that name in the current working directory. An executable
// file (the updater program "Launch") is started detached, with the working
// directory as its own; any other file is handed to the desktop's URL handler as
// a file URL. Returns at once; a failure is logged. `name` is a plain file name
// chosen by the client, never text from outside.
void OpenLocalFile(const QString& name);

// What the two operations above ask of the desktop: either a URL to open or a
// program to start detached in a working directory.
struct DesktopOpenRequest {
    QUrl url;                  // set when a URL is to be opened
    QString program;           // set when a program is to be started
    QString workingDirectory;  // the program's working directory
};

// A seam for tests: while a hook is set, the requests go to it instead of the
// desktop. An empty hook restores the desktop. GUI thread only.
void SetDesktopOpenHook(std::function<void(const DesktopOpenRequest&)> hook);
