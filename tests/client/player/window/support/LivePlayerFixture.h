#pragma once

// A player window in a live lesson of the school stand-in: the web service's
// entry record, its chat room with the lesson's teacher, its live stream and the
// teacher's audio/video room. Tests drive the teacher through the stand-in's
// control methods and read the window through its widgets.

#include "SchoolStandin.h"
#include "VideoPlayer.h"
#include "WaitLimit.h"

#include <QImage>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <string>

class LivePlayerFixture {
public:
    static constexpr int kWaitMs = testsupport::kWaitLimitMs;
    static constexpr char kUid[] = "20001";  // student 1 at the institution of lessons 1002 and 1021
    static constexpr char kStudentName[] = "林小雨";

    // Data folder, working directory (the chat SDK's data folder), chat keys and
    // the stand-in with its media. False when something could not start.
    bool Start();
    void Stop();

    school::SchoolStandin& Standin() { return *standin_; }
    classroom::ClassroomService& Classroom() const { return standin_->Classroom(); }

    // The window as the main window makes it (not shown).
    VideoPlayer* NewWindow();
    // The lesson's entry record from the web service.
    VideoPlayInfo LiveInfo(const char* scheduleId) const;
    ScheduleInfo Lesson(const char* scheduleId, int kind) const;
    // A new window's first lesson: SetLessonInfo, show, EnterChatRoom, StartPlay.
    void OpenNew(VideoPlayer* player, const char* scheduleId, int kind);
    // The next lesson in a shown window: StopPlay, SetLessonInfo, SetPlayKind, show, StartPlay.
    void OpenReused(VideoPlayer* player, const VideoPlayInfo& info, const char* scheduleId, int kind);

    static std::string ChatAccount() { return std::string("stu_") + kUid; }
    // Texts of the chat lines shown, oldest first.
    static QStringList ChatLines(VideoPlayer* player);
    // Texts of the notices the window shows now.
    static QStringList Notices(VideoPlayer* player);
    // Custom (type 100) or text (0) messages the account received in the room.
    QStringList Received(std::int64_t roomId, const std::string& account, int type) const;
    static QImage Shot(QWidget* widget);
    // Into the folder the test started in.
    void Save(const QImage& image, const QString& name) const;

private:
    QString shotDir_;
    QTemporaryDir home_;
    QTemporaryDir workDir_;
    std::unique_ptr<school::SchoolStandin> standin_;
};
