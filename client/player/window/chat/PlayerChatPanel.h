#pragma once

#include "ChatRoomTypes.h"
#include "Records.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class AskDlg;
class BoundedChatList;
class ChatAPI;
class ChatLineFeed;
class ChatReturnBottomBtn;
class CustomWheelListWidget;
class OnlineList;
class QLabel;
class QPlainTextEdit;
class QTimer;
class TaskQueue;
class TransparentChatWid;
struct VideoPlayerForm;

// The live lesson's chat room beside the video and in the full-screen overlay:
// entering it (on the task queue's worker, which creates the chat client) and
// entering anew after a relogin, the members online, the history with its
// time-out, the queue of texts sent and their answers, the teacher's custom
// messages handed on, the scroll positions kept per room, and the hints the chat
// shows. The player window owns it, keeps the chat client's slots (called by
// name) and forwards them here. GUI thread only, except the entry task on the
// worker.
class PlayerChatPanel : public QObject {
    Q_OBJECT
public:
    // The form's chat widgets are driven, not owned; the members' list, the
    // full-screen overlay and the return-to-bottom button are made here as
    // children of the form's widgets (hidden). Enter in the form's input sends.
    // window: the chat client's owner and the hints' parent.
    PlayerChatPanel(const VideoPlayerForm& form, QWidget* window, QObject* parent = nullptr);
    ~PlayerChatPanel() override;

    // The chat overlay shown above the full-screen bar. It deletes itself when
    // closed (the window manager may close it): a new, empty one is made then.
    TransparentChatWid* Overlay();
    void HideOnlineList();

    // The chat client once the worker has made it; null before or when it could
    // not start. Any thread.
    ChatAPI* Chat() const;

    // The room is no longer entered (a new lesson, a sign-in elsewhere).
    void ForgetRoom() { entered_ = false; }
    // A new lesson: the room is forgotten, no history is awaited, the hint goes and
    // both chat lists are emptied.
    void ForgetLesson();
    // A history still awaited is not any more (its time-out stops).
    void StopAwaitingHistory();
    // The lesson's chat-room credentials and the student's name.
    void SetRoom(const ImInfo& im, const std::string& userName);
    // Empties the chat and the members; for a live lesson the worker then signs in
    // and enters the room (the chat client is made on first use).
    void Enter(bool live);
    // The lesson kind changed from (wasLive) to (live): the room is left or entered
    // anew, the scroll positions kept for the room's next history.
    void ChangeKind(bool wasLive, bool live);
    // The lesson closes: the chat is emptied and locked.
    void Clear();
    // A window whose room was entered leaves it and closes once it is left; true
    // when that close is now awaited ("onNIMChatCloseWindow").
    bool LeaveAndCloseWindowIfEntered();
    // The window takes a new lesson before the close asked for above came: the
    // chat client no longer closes it at its logout.
    void CancelCloseWindow();
    // The room is left and then the main window closes; false without a chat client
    // (nothing to leave).
    bool LeaveAndCloseMainWindow();
    // The window's worker stops (joined): first thing of the window's destruction.
    void StopWorker();
    // The chat client goes (its callbacks end); last thing of the window's destruction.
    void ReleaseChat();

    bool IsEntered() const { return entered_; }
    // The room was left (logout, relogin, close): only with a chat client.
    void MarkLeft();

    // The chat client's answers, forwarded by the window's named slots.
    void OnLoginSuccess();
    void OnLoginFailed(nim::NIMResCode code);
    void OnMembers(const QVector<nim_chatroom::ChatRoomMemberInfo>& members);
    void OnHistory(std::list<nim_chatroom::ChatRoomMessage> messages);
    // A text message is shown; a custom one from the lesson's teacher goes out by
    // TeacherMessage, any other custom one is dropped.
    void OnMessage(const nim_chatroom::ChatRoomMessage& message);
    void OnTextMessage(const nim_chatroom::ChatRoomMessage& message);
    void OnNotification(const nim_chatroom::ChatRoomNotification& notification);
    void OnSendAnswer(int rescode);
    void OnDisconnect();
    void OnLogout();

    // Sends the input's text, or text from the full-screen overlay; one at a time.
    void SendInput();
    void SendFromOverlay(const QString& text);
    // A custom message to the room (the raise-hand's); nothing without a chat client.
    void SendCustom(const std::string& attachment);
    void ToggleOnlineList();
    // Empties both chat lists (the rows waiting to be shown too).
    void ClearRows();
    // Modeless, replacing the previous chat hint.
    void ShowHint(const QString& text);
    void CloseHint();

signals:
    // The history is there (or its time-out came): the chat is ready.
    void HistoryShown();
    // A text sent from the overlay was accepted and nothing else waits.
    void OverlaySendConfirmed();
    // A custom message from the lesson's teacher (the raise-hand's answers).
    void TeacherMessage(const std::string& attachment);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The widgets the panel drives: the form's and its own three.
    struct Widgets {
        QWidget* window = nullptr;
        QPlainTextEdit* input = nullptr;
        QLabel* onlineCount = nullptr;
        CustomWheelListWidget* list = nullptr;
        QWidget* chatView = nullptr;
        QWidget* onlineRow = nullptr;
        QWidget* chatTop = nullptr;
        OnlineList* online = nullptr;
        QPointer<TransparentChatWid> overlay;
        QWidget* overlayParent = nullptr;
        ChatReturnBottomBtn* returnBottom = nullptr;
    };

    struct PendingSend {
        QString text;
        bool fromOverlay = false;
    };

    void EnterTask(const QString& account, const QString& token, const QString& roomId);
    void Send(const QString& text, bool fromOverlay);
    void AwaitHistory();
    void OnHistoryTimeout();
    void ShowHistory(std::list<nim_chatroom::ChatRoomMessage> messages);
    void AddMessage(const std::string& name, int time, const std::string& text, bool teacher, bool own);
    void RememberScroll(int value);
    void ShowOnlineCount();

    Widgets ui_;
    ImInfo im_;
    std::string userName_;
    bool entered_ = false;
    bool loggedInOnce_ = false;
    bool loginFailed_ = false;
    bool sending_ = false;
    bool disconnected_ = false;
    // A history was asked for and neither it nor its time-out has come yet.
    bool historyAwaited_ = false;
    std::deque<PendingSend> pendingSends_;
    std::map<QString, int> scroll_;
    std::map<QString, int> savedScroll_;

    QTimer* historyTimer_ = nullptr;
    BoundedChatList* rows_ = nullptr;
    ChatLineFeed* feed_ = nullptr;
    QPointer<AskDlg> hintDlg_;

    // Written by the worker when it creates the client, read on the GUI thread:
    // under chatLock_.
    mutable std::mutex chatLock_;
    ChatAPI* chatApi_ = nullptr;
    std::unique_ptr<TaskQueue> taskQueue_;
    bool workerStopped_ = false;
};
