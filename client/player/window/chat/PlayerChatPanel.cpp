/*
 * Drives the player window's chat area. It takes the form's widgets, logs into the chat room
 * through a worker task, and turns chat-room callbacks into list rows, overlay lines and the
 * online count. Live text lines go through a ChatLineFeed into a BoundedChatList, and the history
 * replaces the rows once the member list has arrived. Sends go one at a time under sending_, with
 * a queue of pending sends matched to answers in order. chatApi_ is created on the worker and read
 * under chatLock_; the worker must be joined before ReleaseChat deletes the chat object.
 */
#include "PlayerChatPanel.h"

#include "AskDlg.h"
#include "BoundedChatList.h"
#include "ChatAPI.h"
#include "ChatLineFeed.h"
#include "ChatReturnBottomBtn.h"
#include "CustomWheelListWidget.h"
#include "ImMessage.h"
#include "LogText.h"
#include "OnlineList.h"
#include "RaiseHandProtocol.h"
#include "TaskQueue.h"
#include "TransparentChatWid.h"
#include "VideoPlayerForm.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QThread>
#include <QTimer>

namespace {

Q_LOGGING_CATEGORY(lcChatPanel, "classvue.player.chat")

// The chat service drops an answer over its frame limit without a word: a history
// not here by then is taken as an empty one, so that the chat does not stay locked.
constexpr int kHistoryTimeoutMs = 10000;
constexpr int kTaskRunsWhileStopping = 1;

const QString kFetching = QStringLiteral("正在获取");

}  // namespace

PlayerChatPanel::PlayerChatPanel(const VideoPlayerForm& form, QWidget* window, QObject* parent)
    : QObject(parent),
      taskQueue_(std::make_unique<TaskQueue>())
{
    ui_.window = window;
    ui_.input = form.inputEdit;
    ui_.onlineCount = form.onlineLab;
    ui_.list = form.chatListWid;
    ui_.chatView = form.chatViewWid;
    ui_.onlineRow = form.chatOnlineWid;
    ui_.chatTop = form.chatTopWid;
    ui_.online = new OnlineList(form.chatWid);
    ui_.online->hide();
    ui_.overlayParent = form.videoContentWid;
    // Created here, hidden, so the overlay exists before any line or history arrives.
    Overlay();
    ui_.returnBottom = new ChatReturnBottomBtn(form.chatViewWid);
    ui_.returnBottom->hide();
    // The panel watches the input's keys so that Return and Enter send the text instead of
    // inserting a line break.
    ui_.input->installEventFilter(this);

    historyTimer_ = new QTimer(this);
    historyTimer_->setObjectName(QStringLiteral("chatHistoryTimer"));
    // Single shot, restarted by each AwaitHistory; only a history still awaited is replaced by an
    // empty one when it fires.
    historyTimer_->setSingleShot(true);
    historyTimer_->setInterval(kHistoryTimeoutMs);
    connect(historyTimer_, &QTimer::timeout, this, &PlayerChatPanel::OnHistoryTimeout, Qt::DirectConnection);

    rows_ = new BoundedChatList(ui_.list, BoundedChatList::kMaxRows, this);
    // The feed holds at most as many lines as the list keeps, since older ones would leave the
    // list at once; each line it releases goes through AddMessage.
    feed_ = new ChatLineFeed(
        BoundedChatList::kMaxRows,
        [this](const ChatLine& line) { AddMessage(line.name, line.time, line.text, line.teacher, line.own); }, this);

    connect(ui_.returnBottom, &QPushButton::clicked, this, [this] {
        rows_->ScrollToBottom();
        if (ui_.returnBottom)
            ui_.returnBottom->hide();
    });
    // Each scroll of the list is saved for the current room and decides whether the return button
    // shows.
    connect(ui_.list, &CustomWheelListWidget::ValueChange, this, &PlayerChatPanel::RememberScroll,
            Qt::DirectConnection);
}

PlayerChatPanel::~PlayerChatPanel()
{
    // The worker goes first: an EnterTask still running may create and store a chat object, and
    // ReleaseChat must then be the one to delete it.
    StopWorker();
    ReleaseChat();
}

TransparentChatWid* PlayerChatPanel::Overlay()
{
    if (!ui_.overlay) {
        // The overlay is a window of its own that goes when it is closed, also by
        // the window manager: a new one takes its place, hidden and empty.
        ui_.overlay = new TransparentChatWid(ui_.overlayParent);
        ui_.overlay->hide();
    }
    return ui_.overlay;
}

ChatAPI* PlayerChatPanel::Chat() const
{
    // Locked because EnterTask writes chatApi_ on the worker thread while GUI code reads it.
    std::lock_guard<std::mutex> lock(chatLock_);
    return chatApi_;
}

void PlayerChatPanel::StopWorker()
{
    // The entry task reads this panel: no task may outlive it.
    if (workerStopped_)
        return;
    workerStopped_ = true;
    taskQueue_->Stop();
    taskQueue_->Join();
}

void PlayerChatPanel::ReleaseChat()
{
    ChatAPI* chat = nullptr;
    {
        std::lock_guard<std::mutex> lock(chatLock_);
        // Taken out under the lock and cleaned up outside it, so a reader on another thread gets
        // null rather than an object being deleted.
        std::swap(chat, chatApi_);
    }
    if (chat) {
        chat->Cleanup();
        delete chat;
    }
}

void PlayerChatPanel::ForgetLesson()
{
    // Unlike Enter and Clear, this leaves the online list, the count label and the input as they
    // are.
    ForgetRoom();
    StopAwaitingHistory();
    CloseHint();
    ClearRows();
    Overlay()->Clear();
}

void PlayerChatPanel::SetRoom(const ImInfo& im, const std::string& userName)
{
    im_ = im;
    userName_ = userName;
}

void PlayerChatPanel::Enter(bool live)
{
    StopAwaitingHistory();
    ClearRows();
    Overlay()->Clear();
    ui_.onlineCount->setText(kFetching);
    ui_.online->Clear();
    // The input stays locked until ShowHistory runs, either on the history's arrival or on its
    // time-out with no messages.
    ui_.input->setEnabled(false);
    // Reset so that the new room starts with sending open.
    sending_ = false;
    // For a recorded lesson the chat area stays cleared and locked, and no login is made.
    if (!live)
        return;
    // The task waits on the worker while the window may move on to another lesson:
    // it takes the credentials of this one with it.
    const QString account = QString::fromStdString(im_.account);
    const QString token = QString::fromStdString(im_.token);
    const QString roomId = QString::fromStdString(im_.chatroomId);
    // StopWorker joins the worker before the panel goes, so the task may use it.
    taskQueue_->Push(kTaskRunsWhileStopping, [this, account, token, roomId] { EnterTask(account, token, roomId); });
}

void PlayerChatPanel::EnterTask(const QString& account, const QString& token, const QString& roomId)
{
    // Runs on the worker: the chat object is made at most once and reused on every later entry.
    ChatAPI* chat = Chat();
    if (!chat) {
        auto created = std::make_unique<ChatAPI>();
        if (!created->Init()) {
            qCWarning(lcChatPanel) << "the chat room cannot start; the lesson goes on without it";
            return;
        }
        created->SetOwner(ui_.window);
        // Moved to the panel's thread so that its events are handled there rather than on the
        // worker.
        created->moveToThread(thread());
        // Released only after Init succeeded; on failure the unique_ptr deletes it and chatApi_
        // stays null, so the next Enter tries again.
        chat = created.release();
        std::lock_guard<std::mutex> lock(chatLock_);
        chatApi_ = chat;
    }
    chat->Login(account, token, roomId);
}

void PlayerChatPanel::ChangeKind(bool wasLive, bool live)
{
    ChatAPI* chat = Chat();
    // Live to live: keep the scroll positions, then either enter afresh after a failed login or
    // leave so that the relogin enters the new room. Live to recorded: leave only a room that was
    // entered. Recorded to live: enter.
    if (wasLive && live) {
        // savedScroll_ is the copy ShowHistory restores from; scroll_ keeps changing as the user
        // scrolls.
        savedScroll_ = scroll_;
        if (chat && loginFailed_) {
            // Never in the room: there is no exit whose logout would bring the relogin.
            Enter(live);
        } else if (chat) {
            chat->ExitRoomForRelogin();  // the relogin slot enters anew
        }
    } else if (wasLive) {
        savedScroll_ = scroll_;
        if (chat && loggedInOnce_ && !loginFailed_)
            chat->ExitRoom();
    } else if (live) {
        Enter(live);
    }
}

void PlayerChatPanel::Clear()
{
    StopAwaitingHistory();
    ClearRows();
    Overlay()->Clear();
    ui_.onlineCount->setText(kFetching);
    ui_.input->setEnabled(false);
}

bool PlayerChatPanel::LeaveAndCloseWindowIfEntered()
{
    // false tells the caller that no leave was started.
    if (!entered_)
        return false;
    ChatAPI* chat = Chat();
    if (!chat)
        return false;
    chat->LeaveAndCloseWindow();
    return true;
}

void PlayerChatPanel::CancelCloseWindow()
{
    if (ChatAPI* chat = Chat())
        chat->CancelCloseWindow();
}

bool PlayerChatPanel::LeaveAndCloseMainWindow()
{
    ChatAPI* chat = Chat();
    if (!chat)
        return false;
    chat->LeaveAndCloseMainWindow();
    return true;
}

void PlayerChatPanel::MarkLeft()
{
    if (Chat())
        entered_ = false;
}

void PlayerChatPanel::OnLoginSuccess()
{
    entered_ = true;
    loggedInOnce_ = true;
    // A success clears an earlier failure, so ChangeKind goes back to the exit-and-relogin path.
    loginFailed_ = false;
}

void PlayerChatPanel::OnLoginFailed(nim::NIMResCode code)
{
    ShowHint(QStringLiteral("聊天区登录失败 错误码： %1").arg(code));
    // ChangeKind reads this: a room never entered has no exit that could trigger the relogin.
    loginFailed_ = true;
}

void PlayerChatPanel::OnLogout()
{
    MarkLeft();
    Overlay()->Clear();
    ui_.onlineCount->setText(kFetching);
    ui_.online->Clear();
}

void PlayerChatPanel::OnMembers(const QVector<nim_chatroom::ChatRoomMemberInfo>& members)
{
    QVector<OnlineMember> online;
    for (const nim_chatroom::ChatRoomMemberInfo& member : members)
        online.push_back({member.account, member.nick, member.onlineState});
    // The list is rebuilt from scratch from each member answer.
    ui_.online->Clear();
    ui_.online->SetMembers(online, im_.teacher_account);
    ShowOnlineCount();
    if (ChatAPI* chat = Chat()) {
        // Armed before the query, so an answer that comes at once still finds historyAwaited_ set.
        AwaitHistory();
        chat->QueryHistory(QString::fromStdString(im_.chatroomId));
    }
}

void PlayerChatPanel::OnNotification(const nim_chatroom::ChatRoomNotification& notification)
{
    const bool entered = notification.id == nim_chatroom::notification::kMemberEntered;
    // Only enter and leave notifications change the list.
    if (!entered && notification.id != nim_chatroom::notification::kMemberLeft)
        return;
    // Notifications raised by the user's own account are skipped.
    if (notification.operatorAccount == im_.account)
        return;
    // Accounts and nicks are paired by position. With accounts a, b, c and nicks x, y, account c
    // enters with an empty name.
    auto nick = notification.targetNicks.begin();
    for (const std::string& account : notification.targetAccounts) {
        if (entered) {
            const std::string name = nick != notification.targetNicks.end() ? *nick : std::string();
            ui_.online->AddMember(account, name, im_.teacher_account);
        } else {
            ui_.online->RemoveMember(account);
        }
        if (nick != notification.targetNicks.end())
            ++nick;
    }
    ShowOnlineCount();
}

void PlayerChatPanel::ShowOnlineCount()
{
    ui_.onlineCount->setText(QString::number(ui_.online->OnlineCount()));
}

void PlayerChatPanel::AwaitHistory()
{
    historyAwaited_ = true;
    historyTimer_->start();
}

void PlayerChatPanel::StopAwaitingHistory()
{
    historyAwaited_ = false;
    historyTimer_->stop();
}

void PlayerChatPanel::OnHistoryTimeout()
{
    // A history answered or cancelled in the meantime has cleared the flag, so a late time-out
    // does nothing.
    if (!historyAwaited_)
        return;
    historyAwaited_ = false;
    qCWarning(lcChatPanel) << "the chat history did not come within" << kHistoryTimeoutMs
                           << "ms; the chat goes on without it";
    ShowHistory({});
}

void PlayerChatPanel::OnHistory(std::list<nim_chatroom::ChatRoomMessage> messages)
{
    if (!historyAwaited_) {
        // Its time-out has shown the chat without it, or it was asked for a lesson before.
        qCInfo(lcChatPanel) << "a chat history that is no longer awaited is dropped," << messages.size() << "messages";
        return;
    }
    StopAwaitingHistory();
    ShowHistory(std::move(messages));
}

void PlayerChatPanel::ShowHistory(std::list<nim_chatroom::ChatRoomMessage> messages)
{
    ui_.returnBottom->hide();
    // After a disconnect, the arriving history ends the reconnect hint, and the new hint counts
    // down to close itself.
    if (disconnected_) {
        ShowHint(QStringLiteral("交流区重连成功,3s后自动关闭窗口"));
        hintDlg_->StartCountDown();
    }
    disconnected_ = false;
    ClearRows();
    emit HistoryShown();
    // The history comes newest first. Reversing it puts the oldest first, so pop_front drops the
    // oldest. For example, 30 messages with a bound of 20 lose their 10 oldest.
    messages.reverse();
    // Rows that the bounded list would drop at once get no widget.
    while (messages.size() > std::size_t(BoundedChatList::kMaxRows))
        messages.pop_front();
    for (const nim_chatroom::ChatRoomMessage& message : messages) {
        // timeTag is in milliseconds, so 12345 becomes 12 seconds.
        AddMessage(message.fromNick, int(message.timeTag / 1000), message.attachment,
                   message.fromAccount == im_.teacher_account, message.fromAccount == im_.account);
    }
    // Restores the position saved for this room by ChangeKind, if there is one.
    const auto saved = savedScroll_.find(QString::fromStdString(im_.chatroomId));
    if (saved != savedScroll_.end())
        rows_->ScrollTo(saved->second);
    ui_.input->setEnabled(true);
    Overlay()->HideReturnButton();
}

void PlayerChatPanel::OnMessage(const nim_chatroom::ChatRoomMessage& message)
{
    // Text lines go to the feed; custom messages are passed on raw only when they are from the
    // teacher, and every other type is ignored.
    if (message.type == nim_chatroom::kMessageText) {
        OnTextMessage(message);
    } else if (message.type == nim_chatroom::kMessageCustom) {
        if (raisehand::IsTeacherMessage(message.type, message.fromAccount, im_.teacher_account))
            emit TeacherMessage(message.attachment);
        else
            qCInfo(lcChatPanel) << "a custom chat-room message not from the teacher is ignored, sender"
                                << common::EscapedForLog(message.fromAccount).c_str();
    }
}

void PlayerChatPanel::OnTextMessage(const nim_chatroom::ChatRoomMessage& message)
{
    // Queued, not shown now, so that a flood of lines is spread over event-loop turns.
    feed_->Push({message.fromNick, int(message.timeTag / 1000), message.attachment,
                 message.fromAccount == im_.teacher_account, message.fromAccount == im_.account});
}

void PlayerChatPanel::AddMessage(const std::string& name, int time, const std::string& text, bool teacher, bool own)
{
    // Shown once so that its size hint takes the text into account.
    auto* line = new ImMessage(ui_.list);
    line->show();
    line->SetMessage(name, time, text, teacher, own);
    line->hide();
    rows_->Append(line);
    // Scrolls down only while the user is at the bottom; a visible return button means they have
    // scrolled up to read.
    if (!ui_.returnBottom->isVisible())
        rows_->ScrollToBottomSoon();
    // Every line shown in the list is also copied to the full-screen overlay.
    Overlay()->AddMessage(name, text, own);
}

void PlayerChatPanel::ClearRows()
{
    feed_->Clear();
    rows_->Clear();
}

void PlayerChatPanel::RememberScroll(int value)
{
    // Keyed by chat room, so each room keeps its own position.
    scroll_[QString::fromStdString(im_.chatroomId)] = value;
    if (value < ui_.list->verticalScrollBar()->maximum()) {
        // 78 x 28 is the return button's fixed size, so this pins it to the bottom-right corner of
        // the chat view.
        ui_.returnBottom->move(ui_.chatView->width() - 78, ui_.chatView->height() - 28);
        ui_.returnBottom->show();
        ui_.returnBottom->raise();
    } else {
        ui_.returnBottom->hide();
    }
}

void PlayerChatPanel::SendInput()
{
    const QString text = ui_.input->toPlainText();
    // An empty input sends nothing and leaves sending_ and the input as they were.
    if (text.isEmpty())
        return;
    Send(text, false);
}

void PlayerChatPanel::SendFromOverlay(const QString& text)
{
    Send(text, true);
}

void PlayerChatPanel::SendCustom(const std::string& attachment)
{
    if (ChatAPI* chat = Chat())
        chat->SendCustomMessage(attachment);
}

bool PlayerChatPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui_.input && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            SendInput();
            // Consumed, so the edit never gets the key and no newline is inserted.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void PlayerChatPanel::Send(const QString& text, bool fromOverlay)
{
    ChatAPI* chat = Chat();
    // While one send is unanswered, further sends are dropped, not queued, and the input is
    // locked.
    if (sending_ || !chat)
        return;  // one message at a time
    sending_ = true;
    ui_.input->setEnabled(false);
    // Kept so that the answer can tell which text it confirms and whether it came from the
    // overlay.
    pendingSends_.push_back({text, fromOverlay});
    chat->SendTextMessage(text);
}

void PlayerChatPanel::OnSendAnswer(int rescode)
{
    ui_.input->setEnabled(true);
    // Every send is answered once, in order: the answer belongs to the oldest send.
    PendingSend sent;
    if (!pendingSends_.empty()) {
        sent = pendingSends_.front();
        pendingSends_.pop_front();
    }
    if (rescode == nim::code::kSuccess) {
        // The overlay is confirmed only when no other send is still waiting.
        const bool newest = pendingSends_.empty();
        if (sent.fromOverlay) {
            if (newest)
                emit OverlaySendConfirmed();
        } else if (ui_.input->toPlainText() == sent.text) {
            ui_.input->clear();
        }
        // After the lines received before the confirmation.
        feed_->ShowAll();
        // The user's own line is added here, with userName_ and the current time.
        AddMessage(userName_, int(QDateTime::currentSecsSinceEpoch()), sent.text.toUtf8().toStdString(), false, true);
        rows_->ScrollToBottom();
        Overlay()->ScrollToBottom();
    } else if (rescode == nim::code::kRoomMuted) {
        ShowHint(QStringLiteral("聊天室已被禁言"));
    } else if (rescode == nim::code::kMemberMuted) {
        ShowHint(QStringLiteral("你已被禁言"));
    } else {
        ShowHint(QStringLiteral("聊天室发送消息失败, 错误码: %1").arg(rescode));
    }
    // Reset on every answer, success or failure, so the next send can go.
    sending_ = false;
}

void PlayerChatPanel::OnDisconnect()
{
    ShowHint(QStringLiteral("交流区断开,正在重连..."));
    disconnected_ = true;
    // A send cut off by the link must not keep the input locked.
    if (sending_) {
        sending_ = false;
        ui_.input->setEnabled(true);
    }
}

void PlayerChatPanel::HideOnlineList()
{
    ui_.online->hide();
}

void PlayerChatPanel::ToggleOnlineList()
{
    if (ui_.online->isVisible()) {
        ui_.online->hide();
        return;
    }
    // Placed 10 px in from the left, just below the online row and the chat top bar.
    ui_.online->move(10, ui_.onlineRow->height() + ui_.chatTop->height());
    ui_.online->show();
    ui_.online->raise();
}

void PlayerChatPanel::ShowHint(const QString& text)
{
    // One hint at a time: the previous dialog is deleted before the new one is made.
    delete hintDlg_;
    hintDlg_ = new AskDlg(ui_.window);
    hintDlg_->setAttribute(Qt::WA_DeleteOnClose);
    hintDlg_->SetHintMsg(text);
    hintDlg_->show();
}

void PlayerChatPanel::CloseHint()
{
    delete hintDlg_;
}
