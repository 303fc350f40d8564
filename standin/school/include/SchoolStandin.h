#pragma once

#include "classroom/ClassroomService.h"
#include "http/HttpServer.h"
#include "media/LessonMedia.h"
#include "ntp/NtpResponder.h"
#include "pages/SignInPage.h"
#include "record/RecordService.h"
#include "web/DemoData.h"
#include "web/SchoolWebService.h"

#include <QString>

#include <memory>

namespace school {

// The local stand-in of the school's services, started in-process by tests (port 0)
// and by the demo program (fixed demo ports). It binds 127.0.0.1 only and runs on
// its own threads, so a blocked GUI thread never blocks it. Construct, optionally
// adjust, start, drive through the parts' APIs, stop (the destructor stops too).
//
// On the web port: the school web service (SchoolWebService), the sign-in page
// (SignInPage), the board page files, served from the Qt resource folder
// ":/school/pages/board/" under "/expert_zp/vexa/board/2.2.1/", and the web site's
// download page "/liveTool".
//
// On the classroom port: the classroom service (classroom::ClassroomService) behind
// the instant-messaging and audio/video libraries. The lesson entries of the web
// service hand out user signatures made by it (ClassroomLessonCredentials), and the
// class group of every small-class lesson of the demo data exists, owned by its
// teacher, who is signed in to the service as a user driven through its control
// methods (DemoClassGroups); this holds again after every Web().SetDemoData.
// The lesson media (media::LessonMedia) start only with StartMedia: the live
// server with a publisher per live lesson, and the recorded and replay videos on
// the web port; the live lesson entries carry its RTMP URLs.
// The application id it accepts is CLASSVUE_CLOUD_APP_ID's at construction
// (default 1400000001), changeable with Classroom().SetSdkAppId.
//
// On the record port: the record service over HTTPS (RecordService), trusted by a
// client given its CaFile(). On the network-time port (UDP): the SNTP responder
// (NtpResponder).
class SchoolStandin {
public:
    explicit SchoolStandin(DemoData data = DemoData::Build());
    ~SchoolStandin();
    SchoolStandin(const SchoolStandin&) = delete;
    SchoolStandin& operator=(const SchoolStandin&) = delete;

    // Starts every service: the web service, the classroom service, the record
    // service and the network-time responder on the given ports (0: any free port).
    // False, with nothing left running, when a service cannot start.
    bool Start(quint16 webPort = 0, quint16 classroomPort = 0, quint16 recordPort = 0, quint16 ntpPort = 0);
    // Starts the lesson media for the demo data being served (see Media()); the
    // live server on the given port (0: any free port). False when a part of it
    // could not start (missing programs are named in the log).
    bool StartMedia(quint16 rtmpPort = 0);
    // Stops every service and joins their threads; never waits for a client. The
    // classroom service keeps its groups and teacher sessions for the next start.
    // The lesson media stop too, with every program they started.
    void Stop();

    quint16 WebPort() const;
    // "http://127.0.0.1:<web port>": the base URL of the web service, the sign-in
    // page and the board page; empty when not running.
    QString BaseUrl() const;

    // The HTTP server behind the web port: per-path scripts and request records.
    HttpServer& Http();
    // The web service's demo data, credentials hook and homework.
    SchoolWebService& Web();
    // What the sign-in page hands to the client.
    SignInPage& GetSignInPage();

    // The classroom service: its control methods act as the teacher or another
    // student and inject faults. Lives as long as the stand-in.
    classroom::ClassroomService& Classroom();
    quint16 ClassroomPort() const;

    // The lesson media: publishers, the live server and served videos, with the
    // faults tests inject. Lives as long as the stand-in.
    media::LessonMedia& Media();
    // "127.0.0.1:<classroom port>", the value for CLASSVUE_CLASSROOM_ADDRESS; empty
    // when not running.
    QString ClassroomAddress() const;

    // The record service (HTTPS) and its test CA file.
    RecordService& Record();
    // The network-time responder (UDP); server() is the value for CLASSVUE_NTP_SERVER.
    NtpResponder& Ntp();

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace school
