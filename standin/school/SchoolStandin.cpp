#include "SchoolStandin.h"

#include "ClassroomLessonCredentials.h"
#include "DemoChatRooms.h"
#include "DemoClassGroups.h"
#include "http/ResourceFolderHandler.h"
#include "web/WebPaths.h"

#include <QFile>

namespace school {

struct SchoolStandin::Parts {
    explicit Parts(DemoData data) : web(http, std::move(data)), signInPage(http), media(http) {}

    HttpServer http;
    SchoolWebService web;
    SignInPage signInPage;
    media::LessonMedia media;
    // Shared so that the credentials and the demo-data observer, which the web
    // service may keep, can hold it weakly.
    std::shared_ptr<classroom::ClassroomService> classroom = std::make_shared<classroom::ClassroomService>();
    RecordService record;
    NtpResponder ntp;
};

SchoolStandin::SchoolStandin(DemoData data) : parts_(std::make_unique<Parts>(std::move(data)))
{
    parts_->http.setPrefixHandler(
        QString::fromLatin1(paths::kBoardPages),
        ResourceFolderHandler(QString::fromLatin1(paths::kBoardPages), QStringLiteral(":/school/pages/board/")));
    // The web site shares the web port; of it the client opens only the download page.
    QFile page(QStringLiteral(":/school/pages/site/liveTool.html"));
    if (page.open(QIODevice::ReadOnly)) {
        parts_->http.setReply(QString::fromLatin1(paths::kDownloadPage),
                              HttpReply::bytes("text/html; charset=utf-8", page.readAll()));
    }

    parts_->web.setLiveServerBaseUrl(parts_->media.liveBaseUrl());

    const std::weak_ptr<classroom::ClassroomService> service = parts_->classroom;
    parts_->web.setLessonCredentials(std::make_shared<ClassroomLessonCredentials>(service));
    DemoClassGroups::prepare(*parts_->classroom, parts_->web.demoData());
    DemoChatRooms::prepare(*parts_->classroom, parts_->web.demoData());
    parts_->web.setDemoDataObserver([service](const DemoData& data) {
        if (const auto classroom = service.lock()) {
            DemoClassGroups::prepare(*classroom, data);
            DemoChatRooms::prepare(*classroom, data);
        }
    });
}

SchoolStandin::~SchoolStandin()
{
    stop();
}

bool SchoolStandin::start(quint16 webPort, quint16 classroomPort, quint16 recordPort, quint16 ntpPort)
{
    if (!parts_->http.start(webPort) || !parts_->classroom->Start(classroomPort) || !parts_->record.start(recordPort) ||
        !parts_->ntp.start(ntpPort)) {
        stop();
        return false;
    }
    return true;
}

bool SchoolStandin::startMedia(quint16 rtmpPort)
{
    const bool ok = parts_->media.start(parts_->web.demoData(), rtmpPort);
    parts_->web.setLiveServerBaseUrl(parts_->media.liveBaseUrl());
    return ok;
}

void SchoolStandin::stop()
{
    parts_->media.stop();
    parts_->web.setLiveServerBaseUrl(parts_->media.liveBaseUrl());
    parts_->classroom->Stop();
    parts_->http.stop();
    parts_->record.stop();
    parts_->ntp.stop();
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

classroom::ClassroomService& SchoolStandin::classroom()
{
    return *parts_->classroom;
}

media::LessonMedia& SchoolStandin::media()
{
    return parts_->media;
}

quint16 SchoolStandin::classroomPort() const
{
    return parts_->classroom->Port();
}

QString SchoolStandin::classroomAddress() const
{
    const quint16 port = classroomPort();
    return port == 0 ? QString() : QStringLiteral("127.0.0.1:%1").arg(port);
}

}  // namespace school

namespace school {

RecordService& SchoolStandin::record()
{
    return parts_->record;
}

NtpResponder& SchoolStandin::ntp()
{
    return parts_->ntp;
}

}  // namespace school
