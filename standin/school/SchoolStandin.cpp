#include "SchoolStandin.h"

#include "http/ResourceFolderHandler.h"
#include "web/WebPaths.h"

#include <QFile>

namespace school {

struct SchoolStandin::Parts {
    explicit Parts(DemoData data) : web(http, std::move(data)), signInPage(http) {}

    HttpServer http;
    SchoolWebService web;
    SignInPage signInPage;
    // The classroom service goes here: owned by the stand-in, started in start()
    // after the web server and stopped in stop() before it, and attached to the web
    // service with web.setLessonCredentials(...) so that lesson entries hand out
    // the signatures it checks.
};

SchoolStandin::SchoolStandin(DemoData data) : parts_(std::make_unique<Parts>(std::move(data)))
{
    parts_->http.setPrefixHandler(QString::fromLatin1(paths::kBoardPages),
                                  ResourceFolderHandler(QString::fromLatin1(paths::kBoardPages),
                                                        QStringLiteral(":/school/pages/board/")));
    // The web site shares the web port; of it the client opens only the download page.
    QFile page(QStringLiteral(":/school/pages/site/liveTool.html"));
    if (page.open(QIODevice::ReadOnly)) {
        parts_->http.setReply(QString::fromLatin1(paths::kDownloadPage),
                              HttpReply::bytes("text/html; charset=utf-8", page.readAll()));
    }
}

SchoolStandin::~SchoolStandin()
{
    stop();
}

bool SchoolStandin::start(quint16 webPort)
{
    if (!parts_->http.start(webPort)) {
        stop();
        return false;
    }
    // Classroom service: start it here; on failure stop() and return false.
    return true;
}

void SchoolStandin::stop()
{
    // Classroom service: stop it here, before the web server.
    parts_->http.stop();
}

quint16 SchoolStandin::webPort() const
{
    return parts_->http.port();
}

QString SchoolStandin::baseUrl() const
{
    return parts_->http.baseUrl();
}

HttpServer& SchoolStandin::http()
{
    return parts_->http;
}

SchoolWebService& SchoolStandin::web()
{
    return parts_->web;
}

SignInPage& SchoolStandin::signInPage()
{
    return parts_->signInPage;
}

}  // namespace school
