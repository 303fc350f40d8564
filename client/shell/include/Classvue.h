#pragma once

#include "LessonEntryHook.h"
#include "Records.h"
#include "WindowDrag.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <set>
#include <vector>

class AskDlg;
class ClassroomWindow;
class CoverLoader;
class CircularHeadIcon;
class CourseWid;
class PlayerWindow;
class PredictionCourseWid;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QVBoxLayout;
class SwitchInstitutionBtn;

// The main window after sign-in: the student, the institution, the date header
// with today's lesson count, the live strip and the course cards. It refreshes
// the lists every 120 s and on demand, switches institution, signs in again when
// told of a sign-in elsewhere, and coordinates closing with the lesson windows.
// Frameless and translucent; dragged by any free spot. GUI thread only.
class Classvue : public QWidget, public LessonEntryHost {
    Q_OBJECT
public:
    // loginMode: 1 after the sign-in page, 2 after account sign-in. The window
    // makes its lesson entry with the installed LessonEntryFactory.
    Classvue(int loginMode, const UserInfo& user, QWidget* parent = nullptr);
    ~Classvue() override;

    // Enters a lesson with the kind of lesson window wanted (a CourseType value)
    // through the window's lesson entry (LessonEntryHook): it fetches the entry
    // data and opens the classroom window (kind 5) or gives the lesson to the
    // player window (kinds 1-4, one window reused). The outcome is a window or a
    // message of the main window. Without a lesson entry only a log line.
    void EnterClass(const ScheduleInfo& lesson, int kind);
    // Fetches the schedule list and rebuilds the lists; shows a message on failure.
    void RefreshCourseList();
    // The player window is done with a lesson.
    void RefreshCourseByVideoPlayer();
    // The window's one non-modal message; a new one replaces the old.
    void ShowMessage(const QString& text) override;
    void DeleteMessageDialog() override;
    void StopRefreshTimer() override;

    // The terms the student expanded; kept across rebuilds of the lists.
    void InsertExpandedIssue(int issueId);
    void EraseExpandedIssue(int issueId);
    const std::set<int>& ExpandedIssues() const { return expandedIssues_; }

    const UserInfo& User() const override { return user_; }
    int LoginMode() const { return loginMode_; }
    QTimer* RefreshTimer() const { return refreshTimer_; }
    const QList<CourseWid*>& CourseCards() const { return courseCards_; }
    const QList<PredictionCourseWid*>& LiveCards() const { return liveCards_; }
    // The row of the lesson with that schedule id in the course cards (its buttons
    // enter the lesson as a click would); null when no card shows it.
    QWidget* LessonRow(const std::string& scheduleId) const;
    AskDlg* MessageDialog() const;

    // The open lesson windows (set by the lesson entry; null when none is open).
    void SetPlayerWindow(PlayerWindow* player) override;
    void SetClassroomWindow(ClassroomWindow* classroom) override;
    PlayerWindow* Player() const override;
    ClassroomWindow* Classroom() const override;
    // The same windows as widgets.
    QWidget* OpenPlayerWindow() const;
    QWidget* OpenClassroomWindow() const;
    // The lesson entry's flags: the player window has finished starting its lesson
    // (or there is none); an entry waits for its web-service answer.
    bool IsPlayerReady() const;
    bool IsEntering() const;

    // How the process ends at once (closing while a live lesson's player has not
    // entered its chat room). Replaceable so tests can observe it.
    static void SetImmediateExit(std::function<void(int)> exitProcess);

public slots:
    void RefreshCourseByKroWindowSlots();
    // Takes the finished head-picture download; an empty picture keeps the old one.
    void SetHeadIcon(const QPixmap& picture);
    void on_switchInstitutionBtn_clicked();
    void on_refresh_courseBtn_clicked();
    void on_closeBtn_clicked();
    void on_minBtn_clicked();
    void on_aboutBtn_clicked();
    void on_aboutLogoBtn_clicked();
    void CloseByVideoWidget();
    void MultiSpotLoginShowMsg();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildForm();
    void BuildCourseLists();
    void BuildLiveStrip();
    void BuildCourseCards();
    void ClearCourseLists();
    void RebuildCourseLists();
    void LoadHeadIcon();
    void ChooseInstitution();
    void ShowQrHint();
    void OnRefreshTick();
    void ShowAbout();
    void RepaintLists();

    UserInfo user_;
    const int loginMode_;
    QPointer<CoverLoader> headPicture_;
    QPointer<QWidget> liveStripContainer_;
    // The lesson windows, valid while their guarded objects live.
    PlayerWindow* player_ = nullptr;
    QPointer<QObject> playerObject_;
    QPointer<AskDlg> messageDlg_;
    ClassroomWindow* classroom_ = nullptr;
    QPointer<QObject> classroomObject_;
    QList<CourseWid*> courseCards_;
    QList<PredictionCourseWid*> liveCards_;
    std::set<int> expandedIssues_;
    QTimer* refreshTimer_;
    bool autoRefresh_ = false;
    std::unique_ptr<LessonEntryHook> lessonEntry_;
    WindowDrag drag_;

    // form
    QLabel* institutionName_;
    QLabel* choose_courseLab_;
    QLabel* choose_courseLogo_;
    SwitchInstitutionBtn* switchInstitutionBtn_;
    QLabel* dayNumLab_;
    QLabel* dateLab_;
    QLabel* weekInfoLab_;
    CircularHeadIcon* circularHeadIcon_;
    QLabel* unameLab_;
    QStackedWidget* stackedWidget_;
    QWidget* coursePage_;
    QScrollArea* courseArea_;
    QWidget* courseAreaContents_;
    QScrollArea* livecourselistArea_;
    QWidget* livecourselist_;
    QScrollArea* livepredictionArea_;
    QWidget* liveprediction_;
    QWidget* courseList_;
    QLabel* choose_course_img_;
};

// The process-wide main window; set by the constructor, never cleared.
void SetMainWindowInstance(Classvue* window);
Classvue* MainWindowInstance();

// Lesson widgets enter a lesson through the process-wide main window; nothing
// happens while there is none.
void EnterClassThroughMainWindow(const ScheduleInfo& lesson, int kind);
