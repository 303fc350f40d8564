#include "PlayerBenchFixture.h"

#include "HeapArenas.h"
#include "JsonAnswer.h"
#include "LibvlcUnderX.h"
#include "SettingsStore.h"
#include "WebServiceRequests.h"

#include <QDir>

#include <cstdio>

void PlayerBenchFixture::PrepareProcess()
{
    platform::LimitHeapArenas();  // as the program does
    testsupport::PrepareLibvlcUnderX();
}

bool PlayerBenchFixture::Start(const char* bench)
{
    qputenv("XDG_DATA_HOME", home_.path().toUtf8());
    qputenv("CLASSVUE_NIM_APP_KEY", kChatAppKey);
    qputenv("CLASSVUE_NIM_DB_KEY", "0123456789ab");
    MakeAppDataFolder();
    QDir::setCurrent(work_.path());

    standin_ = std::make_unique<school::SchoolStandin>();
    if (!standin_->Start() || !standin_->StartMedia()) {
        std::fprintf(stderr, "%s: the stand-in or its media did not start\n", bench);
        return false;
    }
    standin_->Classroom().SetChatAppKey(kChatAppKey);
    qputenv("CLASSVUE_WEB_BASE_URL", standin_->BaseUrl().toUtf8());
    qputenv("CLASSVUE_CLASSROOM_ADDRESS", standin_->ClassroomAddress().toUtf8());
    return true;
}

ScheduleInfo PlayerBenchFixture::Lesson(const char* id, int kind)
{
    ScheduleInfo info;
    info.schedule_id = id;
    info.title = "课";
    info.course_type = kind;
    return info;
}

VideoPlayInfo PlayerBenchFixture::LiveInfo(const char* id)
{
    VideoPlayInfo info;
    // The answer body goes to JsonAnswer and only entry is filled; the other fields of
    // VideoPlayInfo keep their defaults.
    info.entry = JsonAnswer(GetLiveEntry(QLatin1String(id), QLatin1String(kUid)).body.toByteArray().toStdString())
                     .ParseLiveEntry();
    return info;
}

VideoPlayInfo PlayerBenchFixture::RecordedInfo(const char* id)
{
    VideoPlayInfo info;
    info.recorded =
        JsonAnswer(GetRecordedVideo(QLatin1String(id), QLatin1String(kUid)).body.toByteArray().toStdString())
            .ParseRecordedVideo();
    return info;
}

VideoPlayer* PlayerBenchFixture::NewPlayer(int kind)
{
    // The ScheduleInfo is empty here; the lesson's details reach the player later through
    // SetLessonInfo in Open.
    return new VideoPlayer(ScheduleInfo(), kUid, kName, kind);
}

void PlayerBenchFixture::Open(VideoPlayer* player, const VideoPlayInfo& info, const char* id, int kind)
{
    // The lesson info goes in before show, and the chat room is entered before StartPlay.
    player->SetLessonInfo(info, Lesson(id, kind), kind, kName);
    player->show();
    player->EnterChatRoom();
    player->StartPlay();
}
