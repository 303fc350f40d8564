#pragma once

#include "LessonEntryHook.h"
#include "LessonWindows.h"
#include "Records.h"

#include <QObject>

#include <memory>

// Entering a lesson for one main window (its LessonEntryHost), in this order: the
// deleted-course check; for kinds 1 to 4 the open classroom closed, the lesson
// the player already holds brought to the front, a player that has not reported
// ready refused with "正在登录，请稍后"; for kind 5 the player taken out of its
// lesson and a second small class refused silently; then the refresh timer
// stopped, the lesson's entry fetched by kind, and the lesson handed to the one
// player window (reused) or a new classroom window through the LessonWindows.
// Failures are the main window's messages. A click that arrives while an answer is
// awaited is dropped. No widgets of its own. GUI thread only.
class LessonEntry : public QObject, public LessonEntryHook {
    Q_OBJECT
public:
    explicit LessonEntry(LessonEntryHost& host, QObject* parent = nullptr);
    ~LessonEntry() override;

    // The windows lessons open in; set once, before the first entry. Without them
    // an entry fetches its data and then ends with a log line.
    void SetWindows(std::unique_ptr<LessonWindows> windows);

    void EnterClass(const ScheduleInfo& lesson, int kind) override;
    bool IsFetching() const override { return fetching_; }
    bool IsPlayerReady() const override { return playerReady_; }

public slots:
    // The player window has started its lesson, has left it through its own
    // buttons, or is gone: the next lesson may enter.
    void OnPlayerReady();

private:
    void EnterSmallClass(const ScheduleInfo& lesson, const std::string& uid);
    void EnterPlayerLesson(const ScheduleInfo& lesson, int kind, const std::string& uid, const std::string& userName);

    LessonEntryHost& host_;
    std::unique_ptr<LessonWindows> windows_;
    bool playerReady_ = true;
    bool fetching_ = false;  // an entry waits for its web-service answer
};
