#pragma once

#include "FullType.h"
#include "PlayStatus.h"
#include "PlayerWindow.h"
#include "Records.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <mutex>
#include <string>

class AskDlg;
class AudioControl;
class AudioProgressBar;
class CustomWheelListWidget;
class FullScreenWid;
class HoverBtn;
class OnlineList;
class PlayPauseBtn;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QToolButton;
class ReplyListBtn;
class ReplyListWid;
class TinyclassBtn;
class TransparentChatWid;
class VideoControl;
class VideoProgressBar;
class VideoSubTop;
class VideoWidget;

// The window in which a student watches a live broadcast (kind 1), a recorded
// video (2), a live broadcast with raise-hand (3) or a replay of segments (4). It
// plays the lesson through the process-wide ApiVideoPlay into its video surface
// and is reused for the next lesson until it closes.
//
// The main window drives it: construction, SetLessonInfo, show, EnterChatRoom,
// StartPlay for a new window; StopPlay, SetLessonInfo, SetPlayKind, show,
// StartPlay for a reused one. The chat room and the raise-hand room of the live
// kinds are not joined yet: EnterChatRoom does nothing and the window is never
// "in the chat room", so closing a live lesson only hides the window.
// Its slots are called by name (VideoControl, ReplyWid, VideoSubTop, the stream
// player); their names are part of its interface. GUI thread only.
class VideoPlayer : public QWidget, public PlayerWindow {
    Q_OBJECT
public:
    VideoPlayer(const ScheduleInfo& lesson, const std::string& userId, const std::string& userName, int kind,
                QWidget* parent = nullptr);
    ~VideoPlayer() override;

    void SetLessonInfo(const VideoPlayInfo& info, const ScheduleInfo& lesson, int kind, const std::string& userName);
    void SetPlayKind(int kind);
    void StartPlay();
    void StopPlay();
    void EnterChatRoom();
    // Stops, hides and forgets the lesson; the window stays for the next one.
    void CloseLesson();

    const ScheduleInfo& Lesson() const { return lesson_; }
    // The segment on show in a replay ("01", "02", ...).
    QString CurrentSegment() const { return currentSegment_; }
    bool IsPlaying() const { return playing_; }
    bool IsFullScreen() const { return fullScreen_; }
    int SpeakerVolume() const { return speakerVolume_; }

    // PlayerWindow
    int PlayKind() const override { return kind_; }
    bool IsInChatRoom() const override { return chatRoomEntered_; }
    void CloseWithMainWindow() override;

    // A modeless notice that replaces the previous one.
    void ShowHint(const QString& text);
    void SetSpeakerVolume(int volume);
    void SetVolumeEnabled(bool on);

signals:
    void CloseMainWindow();
    void EmitReady();
    void MultiSpotLogin();

public slots:
    void PlayStatus(mv::info::Play status);
    void RecvReplyInfoByReplyWid(QString num, std::string url);
    void on_volumeBtn_clicked();
    void on_closeBtn_clicked();
    void on_closeBtn_2_clicked();
    void on_minBtn_clicked();
    void on_minBtn_2_clicked();
    void on_controlVideoPlayBtn_clicked();
    void on_returnCourseBtn_clicked();
    void on_refreshVideoBtn_clicked();
    void on_cameraBtn_clicked();
    void RecvReplyListSignal(QPoint pos);
    void AudioValueChange(int value);
    void FullFunc(bool is_full, mv::info::FullType type);
    void FullFuncByVideoControl(bool is_full, mv::info::FullType type);
    void FullFuncByVideoWidget(bool is_full, mv::info::FullType type);
    void CheckFullChatWidStatus(bool is_show);
    void RecvBarValueChange(int value);
    void VlcTimerout();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void BuildForm();
    void MakeConnections();
    void ApplyKindLayout(int kind);
    void ResetControls();
    void ShowPlayingLook();
    void CentrePlayPauseBtn();
    void ShowPausedLook();
    void TogglePlayback();
    void SetCurrentTime(qint64 ms);
    void SetTotalTime(qint64 ms);
    void PlaceFullScreenBars();
    void CloseAndRefreshCourses();
    unsigned VideoWindow() const;

    int kind_ = 0;
    mv::info::FullType fullType_ = mv::info::FullType::FullScreen;
    ScheduleInfo lesson_;
    ClassEntryInfo entry_;
    VideoItem recorded_;
    ReplyListInfo segments_;
    QString currentSegment_;
    std::string userId_;
    std::string userName_;
    int speakerVolume_ = 50;
    int micVolume_ = 50;
    QPoint pressOffset_;

    bool dragging_ = false;
    bool playing_ = false;
    bool fullScreen_ = false;
    bool chatRoomEntered_ = false;
    bool closing_ = false;

    std::mutex seekLock_;
    QTimer* driverWindowTimer_ = nullptr;

    QPointer<AskDlg> hintDlg_;
    QPointer<AudioControl> audioControl_;
    QPointer<VideoControl> videoControl_;
    QPointer<VideoSubTop> videoSubTop_;
    QPointer<PlayPauseBtn> playPauseBtn_;
    QPointer<OnlineList> onlineList_;
    QPointer<ReplyListWid> replyList_;
    QPointer<TransparentChatWid> transparentChat_;

    // The form.
    QWidget* backWid_ = nullptr;
    QWidget* videoWid_ = nullptr;
    QWidget* chatWid_ = nullptr;
    QWidget* videoTopWid_ = nullptr;
    QLabel* courseTitleLab_ = nullptr;
    QWidget* videoMinCloseWid_ = nullptr;
    QWidget* videoContentWid_ = nullptr;
    VideoWidget* videoWidget_ = nullptr;
    QWidget* tinyclassFullScreenWid_ = nullptr;
    QWidget* tinyclassWid_ = nullptr;
    QWidget* videoBottomWid_ = nullptr;
    VideoProgressBar* videoProgressBar_ = nullptr;
    QToolButton* controlVideoPlayBtn_ = nullptr;
    QWidget* spacerItemWid_ = nullptr;
    QWidget* spacerItemWid_2_ = nullptr;
    QWidget* spacerItemWid_3_ = nullptr;
    QWidget* timeWid_ = nullptr;
    QLabel* currentTimeLab_ = nullptr;
    QLabel* separatorLab_ = nullptr;
    QLabel* totalTimeLab_ = nullptr;
    QWidget* replyListWid_ = nullptr;
    ReplyListBtn* replyListBtn_ = nullptr;
    QWidget* liveWid_ = nullptr;
    QPushButton* audioBtn2_ = nullptr;
    QWidget* audioWid_ = nullptr;
    HoverBtn* audioBtn_ = nullptr;
    AudioProgressBar* audioProgressBar_ = nullptr;
    QPushButton* cameraBtn_ = nullptr;
    TinyclassBtn* tinyclassBtn_ = nullptr;
    QPushButton* volumeBtn_ = nullptr;
    FullScreenWid* fullScreenWid_ = nullptr;
    HoverBtn* refreshVideoBtn_ = nullptr;
    HoverBtn* checkDeviceBtn_ = nullptr;
    QLabel* onlineLab_ = nullptr;
    CustomWheelListWidget* chatListWid_ = nullptr;
    QPlainTextEdit* inputEdit_ = nullptr;
};
