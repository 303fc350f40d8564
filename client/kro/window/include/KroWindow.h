#pragma once

// The window of an interactive small class (lesson kind 5): the board with its
// tools, the video strip, the audio/video controls, the group chat and the
// homework list, following the teacher's control messages. The window keeps the
// form, the named slots and the order of the roads; each concern is a part it
// owns (the join and close session, the board tools and their column, the chat
// and its panel, the audio/video controls, the teacher-control dispatch, the
// homework panel, the video strip and the chrome).
//
// Use (GUI thread only): construct it from the lesson's entry record, show it and
// call EnterClassroom() once. The window signs in to the classroom manager, joins
// the class, embeds the board's window and enables its controls; a join that
// cannot complete within 120000 ms ends with a reminder and the window leaving.
// The window deletes itself on close. Closing a joined (or joining) window quits
// the class and signs out of the manager first, so the close is ignored until the
// sign-out result (or a fallback time-out when the service does not answer); after
// a failed join it closes at once.
//
// Signals:
//   RefreshStudentMainWidnowCourse()  the student is leaving the lesson (a leave
//                                     button, a failed or timed-out join, removal
//                                     by the teacher, the class ended).
//   MultiSpotLogin()                  the account was signed in on another device;
//                                     the caller closes its windows.
//
// The slots are called by name by the manager's relays, the tiles and the colour
// palette; their names and arguments are fixed. Those defined here have no effect.

#include "BoardTools.h"
#include "ClassroomPermissions.h"
#include "ClassroomWindow.h"
#include "KroWindowForm.h"
#include "Records.h"
#include "TransportVideoData.h"
#include "VideoRotate.h"

#include "IVYNCCloud.h"
#include "KROTypes.h"
#include "SlatrixController.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class BoardToolColumn;
class ClassroomChrome;
class ClassroomAudioVideo;
class ClassroomChat;
class ClassroomChatPanel;
class ClassroomHomework;
class ClassroomSession;
class ClassroomVideoStrip;
class EventListener;
class ExternalWindow;
class ImStatusListener;
class MaskBackWid;
class MessageListener;
class TeacherControlDispatch;
class TipDlg;
class VyncListener;
class WhiteBoardListener;

class KroWindow : public QWidget, public ClassroomWindow {
    Q_OBJECT

public:
    // uid: the school user id; courseName: the title shown; entry: the lesson entry
    // record (its QvinInfo names the student, the teacher and the class); scheduleId:
    // the lesson; startTime and endTime: "hh:mm" texts. A room id that is not a
    // decimal number from 1 to 2147483647 names no class: EnterClassroom then
    // leaves at once.
    KroWindow(const QString& uid, const QString& courseName, const ClassEntryInfo& entry, const QString& scheduleId,
              const QString& startTime, const QString& endTime, QWidget* parent = nullptr);
    ~KroWindow() override;

    // Starts the join road; once, after the window is shown.
    void EnterClassroom();

    // ClassroomWindow
    QObject* WindowObject() override { return this; }
    void CloseWindow() override { close(); }

signals:
    void RefreshStudentMainWidnowCourse();
    void MultiSpotLogin();

public slots:
    void PaintToolBtnClicked(int id);
    void PenWidthSlideChange(int value);
    void on_closeBtn_clicked();
    void on_minBtn_clicked();
    void on_maxBtn_clicked();
    void on_leaveBtn_clicked();
    void on_cameraBtn_clicked();
    void on_homeWorkBtn_clicked();
    void on_paintBtn_clicked();
    void on_fullBtn_clicked();
    void on_sendMsgBtn_clicked();
    void ColorUpdate(int red, int green, int blue);
    void CloseByRecvMsg();
    void RefreshHomeWork();
    void SendMsgRes(int code, const char* desc);
    void MicValueChange(int value);
    void VoiceValueChange(int value);
    void onError(QVMevokeError errCode, const char* errMsg);
    void onWarning(QVMevokeWarning warningCode, const char* warningMsg);
    void onKROUserVideoAvailable(std::string userId, bool available);
    void onKROUserSubStreamAvailable(std::string /*userId*/, bool /*available*/) {}
    void onKROUserAudioAvailable(std::string /*userId*/, bool /*available*/) {}
    void onKROMemberJoin(std::vector<std::string> /*userIds*/) {}
    void onKROMemberQuit(std::vector<std::string> userIds);
    void onKROClassroomDestroy();
    // The window chooses no device: the library keeps its own choice.
    void onKRODevice(std::string /*deviceId*/, VYNCDeviceType /*type*/, VYNCDeviceState /*state*/) {}
    void onCameraDidReady();
    void onMicDidReady();
    void onUserVoiceVolume(VYNCVolumeInfo* userVolumes, uint32_t userVolumesCount, uint32_t totalVolume);
    void onScreenCaptureStarted() {}
    void onScreenCaptureStoped(int /*reason*/) {}
    void onScreenCapturePaused(int reason);
    void onScreenCaptureResumed(int reason);
    void CallbackJoin(int code, const char* desc);
    void onUserEnter(const char* /*userId*/) {}
    void onUserExit(const char* userId, int reason);
    void RotateVideo(std::string user_id, VideoRotate rotate);
    void DealExternalWindow(TransportVideoData data);
    void RestoreExternalWindow(TransportVideoData data);
    void onKRORecvTextMessage(std::string /*fromUserId*/, std::string /*text*/) {}
    void onKRORecvCustomMessage(std::string /*fromUserId*/, std::string /*data*/) {}
    void onKRORecvMessage(std::string /*jsonMsg*/) {}
    void onKRORecvGroupTextMessage(std::string fromUserId, std::string text);
    void onKRORecvGroupCustomMessage(std::string fromUserId, std::string data);
    void onKROForceOffline();
    void onSLXError(SlatrixErrorCode code, const char* msg);
    void onSLXWarning(SlatrixWarningCode code, const char* msg);
    void onSLXInit();
    void onSLXHistroyDataSyncCompleted();
    void onSLXUndoStatusChanged(bool canUndo);
    void onSLXRedoStatusChanged(bool canRedo);
    void onSLXImageStatusChanged(const char* boardId, const char* url, SlatrixImageStatus status);
    void onSLXSwitchFile(const char* /*fileId*/) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Join road.
    // Signs in to the manager and joins the class once signed in (the session
    // tries a failed sign-in again until the join time-out).
    void StartLogin();
    void ShowMask(int mode, bool visible);
    KROClassroomOption JoinOption() const;
    void OnJoined();
    void OnTeacherNotIn();
    void EmbedBoard();
    void OnJoinTimeout();
    void Leave();
    // Takes the window's relays out of the manager and the audio/video object, once.
    void RemoveListeners();
    void FinishClose();
    void StopViews();
    // Runs a modal reminder; nullopt when the window went away meanwhile. One at a
    // time: while one is up, a later one is only logged and counts as answered at
    // once (0), so a storm of outside events never stacks dialogs.
    std::optional<int> RunTip(const QString& title, const QString& text, const QString& confirm,
                              bool bottomRight = false, QWidget* parent = nullptr);

    // The manager's current board and audio/video object (never kept).
    SlatrixController* Board() const;
    IVYNCCloud* Cloud() const;

    // Teacher control: what each message does, wired to the parts that do it.
    void ConnectTeacherControl();
    void HandleGetOut();

    // Board area: the tool buttons' group and the teacher's drawing permission.
    void InitToolButtons();
    void ApplyDrawEnable(bool allowed);
    void ShowScreenSharePage(const std::string& owner);

    // Video strip and audio/video controls.
    void AddVideoTile(const QString& userId, const QString& name, const QString& photo, bool videoOn, bool isSelf,
                      bool isTeacher);
    void RestoreVideoTile(const TransportVideoData& data);
    // Closes the user's pop-out window; its tile is back, video off, on return.
    void CloseExternalWindowOf(const QString& userId);
    void ApplyCameraControl(bool allowed);
    void ApplyMicControl(bool allowed);

    QPointer<ImStatusListener> imStatusRelay_;
    QPointer<EventListener> eventRelay_;
    QPointer<MessageListener> messageRelay_;
    QPointer<WhiteBoardListener> boardRelay_;
    QPointer<VyncListener> vyncRelay_;
    QPointer<MaskBackWid> mask_;
    QPointer<TipDlg> reminder_;
    QPointer<TipDlg> shownTip_;                  // the modal reminder RunTip is running, if any
    ClassroomHomework* homework_ = nullptr;      // the homework panel
    ClassroomVideoStrip* strip_ = nullptr;       // the tiles and pop-out windows
    ClassroomChatPanel* chatPanel_ = nullptr;    // the chat input and bubbles
    ClassroomSession* session_ = nullptr;        // the join and close roads
    ClassroomChat* chat_ = nullptr;              // group chat, display names, homework notices
    ClassroomAudioVideo* av_ = nullptr;          // camera, microphone, speaker, members' video
    TeacherControlDispatch* control_ = nullptr;  // what each teacher-control message does
    BoardTools* tools_ = nullptr;                // tool, colour, thickness, drawing permission
    BoardToolColumn* toolColumn_ = nullptr;      // the tool column, the palette
    KroWindowForm ui_;
    std::unique_ptr<ClassroomChrome> chrome_;  // drag, minimise, maximise, full screen

    ClassroomPermissions permissions_;
    bool listenersAdded_ = false;
    QString teacherId_;
    std::optional<int32_t> classId_;
    QString uid_;
    QString userId_;
    std::string userSig_;
    QString userName_;
    QString scheduleId_;
    QString photo_;
    std::string screenShareOwner_;
    ClassEntryInfo entry_;
};
