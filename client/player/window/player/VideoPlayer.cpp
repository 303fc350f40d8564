#include "VideoPlayer.h"

#include "ApiVideoPlay.h"
#include "FullScreenController.h"
#include "FullScreenWid.h"
#include "HoverBtn.h"
#include "LiveStatusPoll.h"
#include "PlayPauseBtn.h"
#include "ProcessAvCloud.h"
#include "PlaybackLook.h"
#include "PlaybackProgress.h"
#include "PlayerChatPanel.h"
#include "PlayerHints.h"
#include "PlayerVolume.h"
#include "RaiseHandSession.h"
#include "RaiseHandView.h"
#include "ReplaySegments.h"
#include "RoomViewStrip.h"
#include "TinyclassBtn.h"
#include "TransparentChatWid.h"
#include "VideoControl.h"
#include "VideoProgressBar.h"
#include "VideoSubTop.h"
#include "VideoWidget.h"

#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QNetworkReply>
#include <QPushButton>

namespace {

Q_LOGGING_CATEGORY(lcPlayer, "classvue.player.window")

bool IsLive(int kind)
{
    return kind == CourseTypeLive || kind == CourseTypeLiveInteract;
}

}  // namespace

VideoPlayer::VideoPlayer(const ScheduleInfo& lesson, const std::string& userId, const std::string& userName, int kind,
                         QWidget* parent)
    : QWidget(parent),
      kind_(kind),
      lesson_(lesson),
      userId_(userId),
      userName_(userName)
{
    hints_ = new PlayerHints(this, this);
    livePoll_ = new LiveStatusPoll(this);
    livePoll_->SetLive(IsLive(kind_));
    livePoll_->SetLesson(QString::fromStdString(lesson_.schedule_id));

    ui_.SetupUi(this);
    roomViews_ = std::make_unique<RoomViewStrip>(ui_.tinyclassWid2, ui_.tinyclassWid, ui_.tinyclassFullScreenWid2,
                                                 ui_.tinyclassFullScreenWid);
    // Only the form's own buttons: the bars and hints made below have buttons of
    // the same names that call this window by name themselves.
    QMetaObject::connectSlotsByName(this);
    setWindowFlags(windowFlags() | Qt::Window | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_DeleteOnClose);

    qRegisterMetaType<std::string>("std::string");
    qRegisterMetaType<const char*>("const char *");
    qRegisterMetaType<mv::info::Play>("mv::info::Play");
    RegisterFullTypeMetaType();

    setWindowTitle(QStringLiteral("学生观看助手"));

    videoControl_ = new VideoControl(this, this);
    videoControl_->hide();
    videoSubTop_ = new VideoSubTop(this, this);
    videoSubTop_->hide();
    look_ = std::make_unique<PlaybackLook>(ui_, videoControl_, this);
    connect(look_->RoundButton(), &QPushButton::clicked, this, &VideoPlayer::on_controlVideoPlayBtn_clicked);
    progress_ = std::make_unique<PlaybackProgress>(ui_, videoControl_);

    replay_ = new ReplaySegments(this, ui_, videoControl_, this);
    chatPanel_ = new PlayerChatPanel(ui_, this, this);
    volume_ = new PlayerVolume(ui_, videoControl_, this, this);
    volume_->Load();
    fullScreen_ = new FullScreenController(
        ui_, this, videoControl_, videoSubTop_, [this] { return chatPanel_->Overlay(); }, this);

    MakeConnections();
    ApiVideoPlay::Instance()->SetOwner(this);
    ui_.tinyclassBtn->setEnabled(false);

    raiseHand_ = new RaiseHandSession(
        ProcessAvCloud(), roomViews_.get(), [this](const std::string& text) { chatPanel_->SendCustom(text); }, this);
    volume_->FollowRoom(raiseHand_);
    ConnectRaiseHand();
    raiseHandView_ = new RaiseHandView(raiseHand_, ui_, videoControl_, this, this);
}

VideoPlayer::~VideoPlayer()
{
    // The chat-room task reads the panel: no task may outlive the window.
    chatPanel_->StopWorker();

    raiseHand_->Shutdown();

    // The video surface's X window goes with this widget: the stream player must
    // stop drawing into it first.
    ApiVideoPlay::Instance()->ReleaseWindow(VideoWindow());
    volume_->Save();
    volume_->ClosePopup();
    hints_->CloseAll();
    chatPanel_->CloseHint();
    delete videoControl_;
    delete raiseHandView_;
    delete replay_;
    delete livePoll_;
    delete videoSubTop_;
    chatPanel_->ReleaseChat();
}

void VideoPlayer::MakeConnections()
{
    connect(ui_.fullScreenWid, &FullScreenWid::FullScreen, this, &VideoPlayer::FullFunc);
    connect(ui_.videoWidget, &VideoWidget::UpdateFullScreen, this, &VideoPlayer::FullFuncByVideoWidget);
    connect(ui_.videoWidget, &VideoWidget::PressClick, this, &VideoPlayer::on_controlVideoPlayBtn_clicked);
    connect(ui_.videoProgressBar, &VideoProgressBar::BarValueChange, this, &VideoPlayer::RecvBarValueChange);
    connect(livePoll_, &LiveStatusPoll::Answered, hints_, &PlayerHints::CloseTeacherAbsent);
    connect(livePoll_, &LiveStatusPoll::TeacherAbsent, hints_, &PlayerHints::ShowTeacherAbsent);
    // Back after an absence or a failed request: the stream starts anew.
    connect(livePoll_, &LiveStatusPoll::TeacherBack, this, &VideoPlayer::on_refreshVideoBtn_clicked);
    connect(chatPanel_, &PlayerChatPanel::HistoryShown, this, [this] {
        livePoll_->Start();
        emit EmitReady();
        ui_.tinyclassBtn->setEnabled(true);
    });
    connect(volume_, &PlayerVolume::SpeakerChosen, this, &VideoPlayer::AudioValueChange);
    connect(chatPanel_, &PlayerChatPanel::OverlaySendConfirmed, this, [this] { videoControl_->ClearInput(); });
}

unsigned VideoPlayer::VideoWindow() const
{
    return unsigned(ui_.videoWidget->winId());
}

void VideoPlayer::ConnectRaiseHand()
{
    connect(chatPanel_, &PlayerChatPanel::TeacherMessage, raiseHand_, &RaiseHandSession::OnTeacherMessage);
    connect(raiseHand_, &RaiseHandSession::DeviceMissing, this, &VideoPlayer::ShowHint);
    // Muted while the room's media are on.
    connect(volume_, &PlayerVolume::BroadcastChanged, this,
            [](int volume) { ApiVideoPlay::Instance()->SetVolume(volume); });
    connect(raiseHand_, &RaiseHandSession::RoomExited, this, &VideoPlayer::CloseOnceLeft);
    connect(raiseHand_, &RaiseHandSession::RoomError, this, [this](int code, const QString& text) {
        // A refused entry closes the window once its box has been closed, also when
        // it came while the box of another error was up.
        if (code == QVMEVOKE_ERR_ROOM_ENTER_FAIL)
            closeAfterRoomError_ = true;
        if (hints_->ShowRoomError(text) && closeAfterRoomError_) {
            closeAfterRoomError_ = false;
            close();
        }
    });
}

void VideoPlayer::SetLessonInfo(const VideoPlayInfo& info, const ScheduleInfo& lesson, int kind,
                                const std::string& userName)
{
    raiseHandView_->HideHints();
    // The last lesson's close may still wait for the chat room's logout: this
    // lesson takes the window, which that logout must not close any more.
    if (closing_ && chatClosePending_)
        chatPanel_->CancelCloseWindow();
    closing_ = false;
    chatClosePending_ = false;
    if (fullScreen_->IsFull()) {
        FullFunc(false, mv::info::FullType::FullScreen);
        fullScreen_->ShowOnButton(mv::info::FullType::FullScreen);
    }
    livePoll_->Stop();
    closeMainWindowRequested_ = false;
    chatPanel_->ForgetLesson();
    livePoll_->SetLesson(QString::fromStdString(lesson.schedule_id));

    lesson_ = lesson;
    videoSubTop_->SetTitle(ui_.ShowTitle(lesson).toStdString());
    userName_ = userName;
    hints_->CloseAll();
    raiseHand_->CancelRequest();

    // The kind member moves on with SetPlayKind, which compares it with the new one.
    if (kind == CourseTypeRecorded || kind == CourseTypeReplay)
        emit EmitReady();
    ResetControls();
    ApplyKindLayout(kind);

    if (kind == CourseTypeRecorded) {
        recorded_ = info.recorded;
    } else if (kind == CourseTypeReplay) {
        replay_->Set(info.replyList);
    } else if (IsLive(kind)) {
        entry_ = info.entry;
    }
    chatPanel_->SetRoom(entry_.imInfo, userName_);
    raiseHand_->SetRoom(entry_.qvinInfo, QString::fromStdString(userId_));
    videoControl_->SetKind(kind);
    // For every kind; the request itself is made for the live kinds only.
    livePoll_->Start();
}

void VideoPlayer::ApplyKindLayout(int kind)
{
    ui_.ShowKind(kind);
    if (kind == CourseTypeRecorded)
        videoControl_->ShowReplyList(false);
}

void VideoPlayer::ResetControls()
{
    // The bar is reset below: its button keeps its look.
    look_->Show(true, PlaybackLook::Overlay::Hide, PlaybackLook::Bar::Keep);
    ui_.Reset(volume_->Speaker());
    fullScreen_->HideFloating();
    videoControl_->SetKind(kind_);
}

void VideoPlayer::SetPlayKind(int kind)
{
    const int old = kind_;
    kind_ = kind;
    livePoll_->SetLive(IsLive(kind));
    // The audio/video room is left before the chat room.
    if (raiseHand_->Started())
        LeaveRoom();
    chatPanel_->ChangeKind(IsLive(old), IsLive(kind));
}

QString VideoPlayer::CurrentSegment() const
{
    return replay_->Current();
}

int VideoPlayer::SpeakerVolume() const
{
    return volume_->Speaker();
}

int VideoPlayer::MicVolume() const
{
    return volume_->Mic();
}

bool VideoPlayer::IsFullScreen() const
{
    return fullScreen_->IsFull();
}

bool VideoPlayer::IsPlaying() const
{
    return look_->IsPlaying();
}

bool VideoPlayer::IsInChatRoom() const
{
    return chatPanel_->IsEntered();
}

void VideoPlayer::EnterChatRoom()
{
    chatPanel_->Enter(IsLive(kind_));
}

void VideoPlayer::StartPlay()
{
    QString url;
    if (IsLive(kind_)) {
        url = QString::fromStdString(entry_.videoInfo.rtmpPullUrl);
    } else if (kind_ == CourseTypeRecorded) {
        url = QString::fromStdString(recorded_.url);
    } else if (kind_ == CourseTypeReplay) {
        url = replay_->Start();
    }
    ApiVideoPlay* player = ApiVideoPlay::Instance();
    player->SetOwner(this);
    // The last lesson's times stay until this one reports its own otherwise (a
    // slow server keeps a new lesson from reporting for long).
    progress_->Reset();
    player->Play(VideoWindow(), url);
    int volume = volume_->Speaker();
    player->SetVolume(volume);
}

void VideoPlayer::StopPlay()
{
    ui_.videoWidget->EndDriverWindowWait();
    ApiVideoPlay::Instance()->Stop();
}

void VideoPlayer::PlayStatus(mv::info::Play status)
{
    const bool timed = kind_ == CourseTypeRecorded || kind_ == CourseTypeReplay;
    switch (status) {
    case mv::info::Play::TimeChanged:
        if (timed)
            progress_->SetTime(ApiVideoPlay::Instance()->GetTime());
        break;
    case mv::info::Play::Playing:
        if (timed)
            progress_->SetLength(ApiVideoPlay::Instance()->GetLength());
        // The stream is back: the teacher is there, whatever the last poll said.
        hints_->CloseTeacherAbsent();
        ui_.videoWidget->AwaitDriverWindow();
        look_->Show(true, PlaybackLook::Overlay::Keep);
        break;
    case mv::info::Play::Stopped:
        ui_.videoWidget->EndDriverWindowWait();
        look_->Show(false, PlaybackLook::Overlay::Show);
        break;
    case mv::info::Play::Error:
        ui_.videoWidget->EndDriverWindowWait();
        look_->Show(false, PlaybackLook::Overlay::Show);
        ShowHint(QStringLiteral("播放失败"));
        break;
    default:
        break;
    }
}

void VideoPlayer::on_controlVideoPlayBtn_clicked()
{
    SetPlaybackRunning(!look_->IsPlaying());
}

void VideoPlayer::SetPlaybackRunning(bool playing)
{
    if (playing)
        ApiVideoPlay::Instance()->Resume();
    else
        ApiVideoPlay::Instance()->Pause();
    look_->Show(playing, PlaybackLook::Overlay::Show);
}

void VideoPlayer::on_refreshVideoBtn_clicked()
{
    ui_.refreshVideoBtn->setEnabled(false);
    ApiVideoPlay* player = ApiVideoPlay::Instance();
    player->Reload();
    int volume = volume_->Broadcast();
    player->SetVolume(volume);
    ui_.refreshVideoBtn->setEnabled(true);
}

void VideoPlayer::on_cameraBtn_clicked()
{
}

void VideoPlayer::VlcTimerout()
{
    ui_.videoWidget->CheckDriverWindow();
}

void VideoPlayer::on_volumeBtn_clicked()
{
    volume_->OpenSpeakerPopup();
}

void VideoPlayer::AudioValueChange(int value)
{
    volume_->SetSpeaker(value);
    int volume = volume_->Speaker();
    ApiVideoPlay::Instance()->SetVolume(volume);
}

void VideoPlayer::ShowHint(const QString& text)
{
    hints_->ShowHint(text);
}

// Recorded lessons and replays.

void VideoPlayer::RecvBarValueChange(int value)
{
    std::lock_guard<std::mutex> lock(seekLock_);
    std::optional<float> position = progress_->SeekPosition(value);
    // The length is not known yet: there is nothing to seek within.
    if (!position)
        return;
    if (!look_->IsPlaying())
        SetPlaybackRunning(true);
    ApiVideoPlay::Instance()->Seek(*position);
}

void VideoPlayer::RecvReplyInfoByReplyWid(QString num, std::string url)
{
    if (!replay_->Choose(num))
        return;
    videoControl_->SetAutoHide(false);
    progress_->Reset();
    ApiVideoPlay::Instance()->Play(VideoWindow(), QString::fromStdString(url));
    if (!look_->IsPlaying())
        look_->Show(true, PlaybackLook::Overlay::Show);
}

void VideoPlayer::RecvReplyListSignal(QPoint pos)
{
    replay_->ShowBesideBar(pos);
}

// Full screen, dragging, minimising, closing.

void VideoPlayer::FullFunc(bool is_full, mv::info::FullType type)
{
    fullScreen_->Apply(is_full, type, IsLive(kind_));
    raiseHand_->SetFullScreen(is_full);
    raiseHandView_->PlaceMicHint();
    update();
    look_->Centre();
}

void VideoPlayer::FullFuncByVideoControl(bool is_full, mv::info::FullType type)
{
    FullFunc(is_full, type);
    fullScreen_->ShowOnButton(type);
}

void VideoPlayer::FullFuncByVideoWidget(bool is_full, mv::info::FullType type)
{
    FullFunc(is_full, type);
    fullScreen_->FollowVideoRequest(is_full, type);
}

void VideoPlayer::CheckFullChatWidStatus(bool is_show)
{
    if (IsLive(kind_))
        fullScreen_->ShowOverlay(is_show);
}

void VideoPlayer::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && fullScreen_->IsFull()) {
        const mv::info::FullType type = fullScreen_->Type();
        FullFunc(false, type);
        fullScreen_->ShowOnButton(type, true);
    }
    QWidget::keyPressEvent(event);
}

void VideoPlayer::mousePressEvent(QMouseEvent* event)
{
    drag_.Press(*event, *this, event->button() == Qt::LeftButton && !fullScreen_->IsFull());
    chatPanel_->HideOnlineList();
    QWidget::mousePressEvent(event);
}

void VideoPlayer::mouseMoveEvent(QMouseEvent* event)
{
    if (fullScreen_->IsFull() && fullScreen_->Type() == mv::info::FullType::FullScreen) {
        fullScreen_->PlaceBars();
    } else if (drag_.IsDragging() && !fullScreen_->IsFull()) {
        drag_.Move(*event, *this);
        look_->Centre();
    }
    QWidget::mouseMoveEvent(event);
}

void VideoPlayer::mouseReleaseEvent(QMouseEvent* event)
{
    drag_.Release();
    QWidget::mouseReleaseEvent(event);
}

void VideoPlayer::on_minBtn_clicked()
{
    showMinimized();
    chatPanel_->HideOnlineList();
}

void VideoPlayer::on_minBtn_2_clicked()
{
    on_minBtn_clicked();
}

void VideoPlayer::on_closeBtn_clicked()
{
    CloseAndRefreshCourses();
}

void VideoPlayer::on_closeBtn_2_clicked()
{
    CloseAndRefreshCourses();
}

void VideoPlayer::on_returnCourseBtn_clicked()
{
    CloseAndRefreshCourses();
}

void VideoPlayer::CloseAndRefreshCourses()
{
    QPointer<VideoPlayer> self(this);
    CloseLesson();
    if (self)
        emit LessonLeft();
}

void VideoPlayer::BringToFront()
{
    activateWindow();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
}

void VideoPlayer::CloseLesson()
{
    // Camera and microphone go off now: the chat room's logout that closes the
    // window may be long in coming.
    raiseHand_->EndLesson();
    chatPanel_->Clear();
    ui_.tinyclassBtn->setEnabled(false);
    livePoll_->Stop();
    StopPlay();
    look_->HideOverlay();
    closing_ = true;
    hide();
    lesson_ = ScheduleInfo();
    livePoll_->ForgetLesson();
    // A window whose chat room was entered closes once the chat room is left;
    // otherwise it stays hidden for the next lesson.
    chatClosePending_ = chatPanel_->LeaveAndCloseWindowIfEntered();
}

void VideoPlayer::CloseOnceLeft()
{
    // Chat room, then audio/video room, then the window, whichever answer comes
    // first: the window's end takes the chat client with it.
    if (!closing_ || closeMainWindowRequested_ || chatClosePending_)
        return;
    // Else the room's exit comes back here once the room has been left.
    if (!raiseHand_->LeaveBeforeClose())
        close();
}

void VideoPlayer::CloseWithMainWindow()
{
    raiseHand_->CancelRequest();
    // The main window deletes this window once the chat room is left; the end of
    // the audio/video room must not close it first.
    closeMainWindowRequested_ = true;
    if (raiseHand_->Started())
        LeaveRoom();
    StopPlay();
    closing_ = true;
    hide();
    if (!chatPanel_->LeaveAndCloseMainWindow())
        emit CloseMainWindow();  // no chat room to leave
    look_->HideOverlay();
}

// Live status.

void VideoPlayer::CheckLiveStream()
{
    livePoll_->TakeAnswer(qobject_cast<QNetworkReply*>(sender()));
}

// The chat room.

void VideoPlayer::ShowChatHint(const QString& text)
{
    chatPanel_->ShowHint(text);
}

void VideoPlayer::onNIMChatLoginSuccess()
{
    chatPanel_->OnLoginSuccess();
}

void VideoPlayer::onNIMChatLoginFaild(nim::NIMResCode code)
{
    chatPanel_->OnLoginFailed(code);
}

void VideoPlayer::onNIMChatRoomMemberInfoInit(QVector<nim_chatroom::ChatRoomMemberInfo> members)
{
    chatPanel_->OnMembers(members);
}

void VideoPlayer::onNIMChatRoomLogMessageRecv(std::list<nim_chatroom::ChatRoomMessage> messages)
{
    if (closing_) {
        qCInfo(lcPlayer) << "chat history for a closed lesson is dropped";
        return;
    }
    chatPanel_->OnHistory(std::move(messages));
}

void VideoPlayer::onNIMChatRoomMessageRecv(nim_chatroom::ChatRoomMessage message)
{
    chatPanel_->OnMessage(message);
}

void VideoPlayer::ClearMsgList()
{
    chatPanel_->ClearRows();
}

void VideoPlayer::on_sendMsgBtn_clicked()
{
    chatPanel_->SendInput();
}

void VideoPlayer::RecvFullChatMsg(QString message)
{
    chatPanel_->SendFromOverlay(message);
}

void VideoPlayer::onNIMChatRoomSendMsgRes(int rescode)
{
    chatPanel_->OnSendAnswer(rescode);
}

void VideoPlayer::onNIMChatRoomNotification(nim_chatroom::ChatRoomNotification notification)
{
    chatPanel_->OnNotification(notification);
}

void VideoPlayer::onNIMChatDisconnect()
{
    chatPanel_->OnDisconnect();
}

void VideoPlayer::onNIMChatReLoginRes(nim::NIMResCode /*code*/)
{
}

void VideoPlayer::onNIMChatAccountReLogin()
{
    chatPanel_->MarkLeft();
    EnterChatRoom();
}

void VideoPlayer::onNIMChatCloseWindow()
{
    if (!closing_ || !chatClosePending_) {
        // Asked for by a lesson that has since given the window to another one.
        qCInfo(lcPlayer) << "a chat-room close for an earlier lesson is dropped";
        return;
    }
    chatClosePending_ = false;
    CloseOnceLeft();
}

void VideoPlayer::onNIMChatAccountCloseMainWindow()
{
    chatPanel_->MarkLeft();
    closeMainWindowRequested_ = true;
    emit CloseMainWindow();
}

void VideoPlayer::onNIMChatMultiSpotLogin()
{
    livePoll_->Stop();
    StopPlay();
    chatPanel_->ForgetRoom();
    emit MultiSpotLogin();
    if (raiseHand_->Started()) {
        // The window closes too once the room has been left.
        closing_ = true;
        LeaveRoom();
    } else {
        close();
    }
}

void VideoPlayer::onNIMChatAccountLogout(nim::NIMResCode /*code*/)
{
    chatPanel_->OnLogout();
}

void VideoPlayer::onNIMChatAccountClose(nim::NIMResCode /*code*/)
{
    chatPanel_->MarkLeft();
    if (kind_ == CourseTypeLiveInteract && raiseHand_->MediaActive())
        LeaveRoom();
    else
        close();
}

void VideoPlayer::on_showOnlineBtn_clicked()
{
    chatPanel_->ToggleOnlineList();
}

// Raise-hand and the audio/video room.

int VideoPlayer::HandState() const
{
    return raiseHand_->State();
}

bool VideoPlayer::IsInAvRoom() const
{
    return raiseHand_->IsInRoom();
}

bool VideoPlayer::RoomMediaActive() const
{
    return raiseHand_->MediaActive();
}

void VideoPlayer::on_tinyclassBtn_clicked()
{
    raiseHandView_->Press();
}

void VideoPlayer::LeaveRoom()
{
    raiseHand_->Leave();
}

void VideoPlayer::on_audioBtn_clicked()
{
    volume_->OpenMicPopup();
    raiseHandView_->ShowMicHint();
}

void VideoPlayer::on_audioBtn2_clicked()
{
    on_audioBtn_clicked();
}
