#include "LivePlayerFixture.h"

#include "AskDlg.h"
#include "CustomWheelListWidget.h"
#include "HangGuard.h"
#include "ImMessage.h"
#include "JsonAnswer.h"
#include "SettingsStore.h"
#include "WebServiceRequests.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QScreen>
#include <QtTest>

bool LivePlayerFixture::Start()
{
    // QTemporaryDir makes its folder when it is constructed, and isValid is false when that
    // failed; in that case nothing else is set up.
    if (!home_.isValid() || !workDir_.isValid())
        return false;
    // The folder the test started in is kept before the working directory changes below, so Save
    // writes screenshots there and not into the temporary work folder.
    shotDir_ = QDir::currentPath();
    // This is set before MakeAppDataFolder runs, so Qt's per-user data location, which on Linux is
    // read from XDG_DATA_HOME, points into the temporary home.
    qputenv("XDG_DATA_HOME", home_.path().toUtf8());
    if (!MakeAppDataFolder() || !QDir::setCurrent(workDir_.path()))
        return false;
    qputenv("CLASSVUE_NIM_APP_KEY", "0123456789abcdef0123456789abcdef");
    qputenv("CLASSVUE_NIM_DB_KEY", "0123456789ab");
    standin_ = std::make_unique<school::SchoolStandin>();
    if (!standin_->Start() || !standin_->StartMedia())
        return false;
    standin_->Classroom().SetChatAppKey("0123456789abcdef0123456789abcdef");
    qputenv("CLASSVUE_WEB_BASE_URL", standin_->BaseUrl().toUtf8());
    qputenv("CLASSVUE_CLASSROOM_ADDRESS", standin_->ClassroomAddress().toUtf8());
    return true;
}

void LivePlayerFixture::Stop()
{
    standin_.reset();
}

VideoPlayer* LivePlayerFixture::NewWindow()
{
    // The caller owns the returned window. It starts with an empty ScheduleInfo and the live
    // course type.
    return new VideoPlayer(ScheduleInfo(), kUid, kStudentName, CourseTypeLive);
}

VideoPlayInfo LivePlayerFixture::LiveInfo(const char* scheduleId) const
{
    // The web service is asked for the entry record of this lesson for the fixture's student. Only
    // the entry field is filled from the body; the other fields of VideoPlayInfo keep their
    // defaults.
    const HttpResult answer = GetLiveEntry(QLatin1String(scheduleId), QLatin1String(kUid));
    VideoPlayInfo info;
    info.entry = JsonAnswer(answer.body.toByteArray().toStdString()).ParseLiveEntry();
    return info;
}

ScheduleInfo LivePlayerFixture::Lesson(const char* scheduleId, int kind) const
{
    // The title comes from the demo data. An unknown schedule id gives a null lesson and an empty
    // title, not a failure.
    const auto* lesson = standin_->Web().GetDemoData().FindLesson(QLatin1String(scheduleId));
    ScheduleInfo info;
    info.schedule_id = scheduleId;
    info.title = lesson ? lesson->title.toStdString() : std::string();
    // The issue and course name are fixed texts, the same for every lesson.
    info.issue = "春季班";
    info.course_name = "课程";
    info.course_type = kind;
    return info;
}

void LivePlayerFixture::OpenNew(VideoPlayer* player, const char* scheduleId, int kind)
{
    player->SetLessonInfo(LiveInfo(scheduleId), Lesson(scheduleId, kind), kind, kStudentName);
    player->show();
    player->EnterChatRoom();
    player->StartPlay();
}

void LivePlayerFixture::OpenReused(VideoPlayer* player, const VideoPlayInfo& info, const char* scheduleId, int kind)
{
    {
        // The inner braces limit the guard to StopPlay alone, labelled as stopping the last
        // lesson.
        const testsupport::HangGuard guard("stopping the last lesson");
        player->StopPlay();
    }
    // Unlike OpenNew, the entry record comes from the caller and the chat room is not entered
    // again.
    player->SetLessonInfo(info, Lesson(scheduleId, kind), kind, kStudentName);
    player->SetPlayKind(kind);
    player->show();
    player->StartPlay();
}

QStringList LivePlayerFixture::ChatLines(VideoPlayer* player)
{
    // The list is found by object name. Only rows whose widget is an ImMessage give a text; any
    // other row widget is skipped.
    auto* list = player->findChild<CustomWheelListWidget*>(QStringLiteral("chatListWid"));
    QStringList lines;
    for (int row = 0; row < list->count(); ++row) {
        if (auto* line = qobject_cast<ImMessage*>(list->itemWidget(list->item(row))))
            lines << line->Message();
    }
    return lines;
}

QStringList LivePlayerFixture::Notices(VideoPlayer* player)
{
    QStringList texts;
    // Only dialogs visible now count, so a notice that has been hidden but not yet deleted is left
    // out. Each text is read from the dialog's hintMsg label.
    for (AskDlg* notice : player->findChildren<AskDlg*>()) {
        if (notice->isVisible())
            texts << notice->findChild<QLabel*>(QStringLiteral("hintMsg"))->text();
    }
    return texts;
}

QStringList LivePlayerFixture::Received(std::int64_t roomId, const std::string& account, int type) const
{
    QStringList attachments;
    // A frame that is not valid JSON gives an empty object, so its msg_type reads as -1 and it
    // matches no type but -1.
    for (const std::string& frame : standin_->Classroom().ChatRoomInbox(roomId, account)) {
        const QJsonObject message =
            QJsonDocument::fromJson(QByteArray::fromStdString(frame)).object().value("message").toObject();
        // For example, with type 100, a frame whose message has msg_type 100 adds its msg_attach
        // text, and frames with msg_type 0 are skipped.
        if (message.value("msg_type").toInt(-1) == type)
            attachments << message.value("msg_attach").toString();
    }
    return attachments;
}

QImage LivePlayerFixture::Shot(QWidget* widget)
{
    // This grabs the screen area of the widget's native window, so windows drawn over it show in
    // the image too, unlike QWidget::grab.
    return widget->screen()->grabWindow(widget->winId()).toImage();
}

void LivePlayerFixture::Save(const QImage& image, const QString& name) const
{
    // The file name is taken relative to the folder kept in Start. The path is logged so a person
    // can find the image.
    const QString file = QDir(shotDir_).filePath(name);
    image.save(file);
    qInfo("screenshot: %s", qPrintable(file));
}
