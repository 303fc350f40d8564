#include "SchoolStandin.h"

#include "ClassroomLessonCredentials.h"
#include "DemoChatRooms.h"
#include "DemoClassGroups.h"
#include "http/ResourceFolderHandler.h"
#include "web/WebPaths.h"

#include <QFile>

namespace school {

struct SchoolStandin::Parts {
    // Members are constructed in declaration order, so http exists before web, signInPage and
    // media are handed a reference to it.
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
    parts_->http.SetPrefixHandler(
        QString::fromLatin1(paths::kBoardPages),
        ResourceFolderHandler(QString::fromLatin1(paths::kBoardPages), QStringLiteral(":/school/pages/board/")));
    // The web site shares the web port; of it the client opens only the download page.
    QFile page(QStringLiteral(":/school/pages/site/liveTool.html"));
    // If the embedded page cannot be opened, no reply is registered for the download path and
    // construction carries on.
    if (page.open(QIODevice::ReadOnly)) {
        parts_->http.SetReply(QString::fromLatin1(paths::kDownloadPage),
                              HttpReply::Bytes("text/html; charset=utf-8", page.readAll()));
    }

    // Set before media has started, so the web service has a URL from the outset; StartMedia and
    // Stop set it again.
    parts_->web.SetLiveServerBaseUrl(parts_->media.LiveBaseUrl());

    const std::weak_ptr<classroom::ClassroomService> service = parts_->classroom;
    parts_->web.SetLessonCredentials(std::make_shared<ClassroomLessonCredentials>(service));
    // Class groups and chat rooms are prepared once from the initial demo data, and again by the
    // observer each time the web service reports new data.
    DemoClassGroups::Prepare(*parts_->classroom, parts_->web.GetDemoData());
    DemoChatRooms::Prepare(*parts_->classroom, parts_->web.GetDemoData());
    parts_->web.SetDemoDataObserver([service](const DemoData& data) {
        // lock fails once Parts and its classroom service are gone, so a late notification does
        // nothing.
        if (const auto classroom = service.lock()) {
            DemoClassGroups::Prepare(*classroom, data);
            DemoChatRooms::Prepare(*classroom, data);
        }
    });
}

SchoolStandin::~SchoolStandin()
{
    Stop();
}

bool SchoolStandin::Start(quint16 webPort, quint16 classroomPort, quint16 recordPort, quint16 ntpPort)
{
    // Each service is tried only if the earlier ones started; on any failure Stop runs on all of
    // them, shutting down whatever did start.
    if (!parts_->http.Start(webPort) || !parts_->classroom->Start(classroomPort) || !parts_->record.Start(recordPort) ||
        !parts_->ntp.Start(ntpPort)) {
        Stop();
        return false;
    }
    return true;
}

bool SchoolStandin::StartMedia(quint16 rtmpPort)
{
    // The URL is refreshed whether or not media started.
    const bool ok = parts_->media.Start(parts_->web.GetDemoData(), rtmpPort);
    parts_->web.SetLiveServerBaseUrl(parts_->media.LiveBaseUrl());
    return ok;
}

void SchoolStandin::Stop()
{
    // Media stops first and the web service gets the resulting URL at once, before the classroom
    // and HTTP services go down.
    parts_->media.Stop();
    parts_->web.SetLiveServerBaseUrl(parts_->media.LiveBaseUrl());
    parts_->classroom->Stop();
    parts_->http.Stop();
    parts_->record.Stop();
    parts_->ntp.Stop();
}

quint16 SchoolStandin::WebPort() const
{
    return parts_->http.Port();
}

QString SchoolStandin::BaseUrl() const
{
    return parts_->http.BaseUrl();
}

HttpServer& SchoolStandin::Http()
{
    return parts_->http;
}

SchoolWebService& SchoolStandin::Web()
{
    return parts_->web;
}

SignInPage& SchoolStandin::GetSignInPage()
{
    return parts_->signInPage;
}

classroom::ClassroomService& SchoolStandin::Classroom()
{
    return *parts_->classroom;
}

media::LessonMedia& SchoolStandin::Media()
{
    return parts_->media;
}

quint16 SchoolStandin::ClassroomPort() const
{
    return parts_->classroom->Port();
}

QString SchoolStandin::ClassroomAddress() const
{
    const quint16 port = ClassroomPort();
    // Port 0 means the classroom service is not listening, which gives an empty address.
    return port == 0 ? QString() : QStringLiteral("127.0.0.1:%1").arg(port);
}

}  // namespace school

namespace school {

RecordService& SchoolStandin::Record()
{
    return parts_->record;
}

NtpResponder& SchoolStandin::Ntp()
{
    return parts_->ntp;
}

}  // namespace school
