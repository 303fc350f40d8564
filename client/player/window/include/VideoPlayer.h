#pragma once

#include "ChatRoomTypes.h"
#include "FullType.h"
#include "PlayStatus.h"
#include "PlayerWindow.h"
#include "Records.h"
#include "VideoPlayerForm.h"
#include "WindowDrag.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <mutex>
#include <string>

class FullScreenController;
class PlaybackLook;
class PlaybackProgress;
class PlayerChatPanel;
class PlayerHints;
class PlayerVolume;
class RaiseHandSession;
class RaiseHandView;
class LiveStatusPoll;
class ReplaySegments;
class RoomViewStrip;
class TaskQueue;
class VideoControl;
class VideoSubTop;

// The window in which a student watches a live broadcast (kind 1), a recorded
// video (2), a live broadcast with raise-hand (3) or a replay of segments (4). It
// plays the lesson through the process-wide ApiVideoPlay into its video surface
// and is reused for the next lesson until it closes.
//
// Lesson entry drives it through PlayerWindow: construction, SetLessonInfo,
// show, EnterChatRoom, StartPlay for a new window; StopPlay, SetLessonInfo,
// SetPlayKind, show, StartPlay for a reused one. It reports to the main window
// only by its signals.
//
// The live kinds show the lesson's chat room beside the video (entered through
// ChatAPI from the window's TaskQueue worker), ask the web service every 20 s
// whether the teacher broadcasts, and kind 3 raises a hand with custom chat-room
// messages and joins the teacher's audio/video room through the classroom
// manager's audio/video object. A live window whose chat room was entered closes
// for good once the room was left; any other close only hides it for reuse.
//
// Its slots are called by name (VideoControl, ReplyWid, VideoSubTop, the stream
// player, ChatAPI); their names are part of its interface. GUI thread only; the
// audio/video callbacks are expected there too.
class VideoPlayer : public QWidget, public PlayerWindow {
    Q_OBJECT
public:
    VideoPlayer(const ScheduleInfo& lesson, const std::string& userId, const std::string& userName, int kind,
                QWidget* parent = nullptr);
    ~VideoPlayer() override;

    // PlayerWindow
    QObject* WindowObject() override { return this; }
    void SetLessonInfo(const VideoPlayInfo& info, const ScheduleInfo& lesson, int kind,
                       const std::string& userName) override;
    void SetPlayKind(int kind) override;
    void StartPlay() override;
    void StopPlay() override;
    void EnterChatRoom() override;
    // Stops, hides and forgets the lesson. A window in its chat room leaves it and
    // then closes; otherwise it stays hidden for the next lesson.
    void CloseLesson() override;
    const ScheduleInfo& Lesson() const override { return lesson_; }
    void ShowWindow() override { show(); }
    void BringToFront() override;

    // The segment on show in a replay ("01", "02", ...).
    QString CurrentSegment() const;
    bool IsPlaying() const;
    bool IsFullScreen() const;
    int SpeakerVolume() const;
    int MicVolume() const;
    int HandState() const;
    bool IsInAvRoom() const;
    bool RoomMediaActive() const;
    // The views of the audio/video room by user id (the own one included).
    const RoomViewStrip& RoomViews() const { return *roomViews_; }

    int PlayKind() const override { return kind_; }
    bool IsInChatRoom() const override;
    void CloseWithMainWindow() override;

    // Modeless notices, each replacing the previous one of its kind.
    void ShowHint(const QString& text);
    void ShowChatHint(const QString& text);

signals:
    void CloseMainWindow();
    void EmitReady();
    void MultiSpotLogin();
    // The student left the lesson through the window's close or return buttons:
    // the main window refreshes its lists.
    void LessonLeft();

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
    void on_sendMsgBtn_clicked();
    void on_audioBtn_clicked();
    void on_audioBtn2_clicked();
    void on_cameraBtn_clicked();
    void on_tinyclassBtn_clicked();
    void on_showOnlineBtn_clicked();
    void RecvReplyListSignal(QPoint pos);
    void AudioValueChange(int value);
    void FullFunc(bool is_full, mv::info::FullType type);
    void FullFuncByVideoControl(bool is_full, mv::info::FullType type);
    void FullFuncByVideoWidget(bool is_full, mv::info::FullType type);
    void CheckLiveStream();
    void CheckFullChatWidStatus(bool is_show);
    void LeaveRoom();
    void onNIMChatAccountReLogin();
    void onNIMChatAccountLogout(nim::NIMResCode code);
    void onNIMChatAccountClose(nim::NIMResCode code);
    void onNIMChatLoginSuccess();
    void onNIMChatAccountCloseMainWindow();
    void onNIMChatCloseWindow();
    void onNIMChatMultiSpotLogin();
    void onNIMChatRoomNotification(nim_chatroom::ChatRoomNotification notification);
    void onNIMChatRoomSendMsgRes(int rescode);
    void onNIMChatRoomMessageRecv(nim_chatroom::ChatRoomMessage message);
    void onNIMChatRoomLogMessageRecv(std::list<nim_chatroom::ChatRoomMessage> messages);
    void onNIMChatRoomMemberInfoInit(QVector<nim_chatroom::ChatRoomMemberInfo> members);
    void onNIMChatLoginFaild(nim::NIMResCode code);
    void onNIMChatDisconnect();
    void onNIMChatReLoginRes(nim::NIMResCode code);
    void RecvFullChatMsg(QString message);
    void ClearMsgList();
    void RecvBarValueChange(int value);
    void VlcTimerout();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void MakeConnections();
    void ApplyKindLayout(int kind);
    void ResetControls();
    // Resumes or pauses the stream and shows it.
    void SetPlaybackRunning(bool playing);
    void CloseAndRefreshCourses();
    // The end of CloseLesson: closes the window once the chat room (when it was
    // being left) and then the audio/video room have been left.
    void CloseOnceLeft();
    unsigned VideoWindow() const;

    void ConnectRaiseHand();

    int kind_ = 0;
    ScheduleInfo lesson_;
    ClassEntryInfo entry_;
    VideoItem recorded_;
    std::string userId_;
    std::string userName_;
    WindowDrag drag_;

    bool closeMainWindowRequested_ = false;
    bool closing_ = false;
    // CloseLesson left the chat room and its logout has not closed the window yet.
    bool chatClosePending_ = false;
    // The room's entry was refused: the window closes once the error's box is closed.
    bool closeAfterRoomError_ = false;

    std::mutex seekLock_;
    QPointer<LiveStatusPoll> livePoll_;

    PlayerChatPanel* chatPanel_ = nullptr;
    FullScreenController* fullScreen_ = nullptr;
    RaiseHandSession* raiseHand_ = nullptr;
    QPointer<RaiseHandView> raiseHandView_;
    PlayerVolume* volume_ = nullptr;
    PlayerHints* hints_ = nullptr;
    QPointer<ReplaySegments> replay_;
    std::unique_ptr<RoomViewStrip> roomViews_;
    std::unique_ptr<PlaybackLook> look_;
    std::unique_ptr<PlaybackProgress> progress_;

    QPointer<VideoControl> videoControl_;
    QPointer<VideoSubTop> videoSubTop_;

    VideoPlayerForm ui_;
};
