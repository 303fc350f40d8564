/*
 * Builds the student's classroom window and wires its helpers. ClassroomSession drives sign-in,
 * join and quit; ClassroomChat and its panel run the chat; ClassroomAudioVideo and
 * ClassroomVideoStrip run the media tiles; BoardTools and BoardToolColumn run the board tools;
 * TeacherControlDispatch decodes the teacher's custom messages. The manager reaches the window
 * through five relay listeners, which EnterClassroom registers before starting the session and
 * RemoveListeners removes on close or destruction. Most manager callbacks go straight to one
 * helper, while the window itself handles reminder dialogs, the loading mask and the board's
 * native render view.
 */
#include "KroWindow.h"

#include "ClassroomChrome.h"

#include "BoardToolColumn.h"
#include "ClassIdFromRoomId.h"
#include "ClassroomAudioVideo.h"
#include "ClassroomChat.h"
#include "ClassroomChatPanel.h"
#include "ClassroomSession.h"
#include "ClassroomVideoStrip.h"
#include "ExternalWindow.h"
#include "ClassroomHomework.h"
#include "HomeWorkListWid.h"
#include "KroPictures.h"
#include "LogText.h"
#include "MaskBackWid.h"
#include "NativeChildWindow.h"
#include "OutsideText.h"
#include "PBarSliderPlus.h"
#include "SliderAbsoluteSetStyle.h"
#include "TeacherControlDispatch.h"
#include "TeacherControlWriter.h"
#include "TipDlg.h"
#include "VideoRender.h"

#include "EventListener.h"
#include "ImStatusListener.h"
#include "KROManager.h"
#include "MessageListener.h"
#include "VyncListener.h"
#include "WhiteBoardListener.h"

#include <glog/logging.h>

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTextEdit>

namespace {

// Mask modes for MaskBackWid::SetMaskType; in this file kMaskLoading goes with a visible mask, and
// kMaskNone mostly with a hidden one.
constexpr int kMaskNone = 0;
constexpr int kMaskLoading = 5;

std::string Utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

// Takes the length from the string, so embedded zero bytes stay in the text instead of ending it.
QString FromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

// A null pointer from a callback becomes an empty QString instead of being read.
QString FromUtf8(const char* text)
{
    return text != nullptr ? QString::fromUtf8(text) : QString();
}

// Null turns into an empty string before it is escaped for the log.
std::string Escaped(const char* text)
{
    return common::EscapedForLog(std::string(text != nullptr ? text : ""));
}

}  // namespace

KroWindow::KroWindow(const QString& uid, const QString& courseName, const ClassEntryInfo& entry,
                     const QString& scheduleId, const QString& startTime, const QString& endTime, QWidget* parent)
    : QWidget(parent),
      chrome_(std::make_unique<ClassroomChrome>(*this, ui_))
{
    RegisterVideoTileTypes();
    // Each relay gets this window and a null second argument; the destructor deletes every relay
    // itself.
    imStatusRelay_ = new ImStatusListener(this, nullptr);
    eventRelay_ = new EventListener(this, nullptr);
    messageRelay_ = new MessageListener(this, nullptr);
    boardRelay_ = new WhiteBoardListener(this, nullptr);
    vyncRelay_ = new VyncListener(this, nullptr);

    mask_ = new MaskBackWid(this);
    session_ = new ClassroomSession(GetKROManager(), this);

    // teacherId_ must be set before the chat is made, because ClassroomChat keeps its own copy of
    // it.
    entry_ = entry;
    const QvinInfo& qvin = entry.qvinInfo;
    teacherId_ = FromUtf8(qvin.teacheUserID);
    // classId_ stays empty when the room id names no class; EnterClassroom then leaves instead of
    // joining.
    classId_ = ClassIdFromRoomId(FromUtf8(qvin.roomID));
    userId_ = FromUtf8(qvin.userID);
    userSig_ = qvin.userSig;
    userName_ = FromUtf8(qvin.userName);
    photo_ = FromUtf8(qvin.uphoto);
    uid_ = uid;
    scheduleId_ = scheduleId;
    chat_ = new ClassroomChat(GetKROManager(), teacherId_, this);

    // ui_.Setup must come before any use of ui_'s widgets below; chrome_ only holds a reference to
    // ui_ until then.
    ui_.Setup(this);
    mask_->hide();
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    // With WA_DeleteOnClose an accepted close deletes the window, so the destructor follows an
    // accepted closeEvent.
    setAttribute(Qt::WA_DeleteOnClose);

    ui_.classTimeLab->setText(QStringLiteral("%1-%2").arg(startTime, endTime));
    ui_.courseTitleLab->setText(ShownOutsideText(courseName));

    // Each slider gets its own style object, parented to the slider so it is deleted together with
    // it.
    for (QSlider* slider : {ui_.penWidthSlider, ui_.volSlider}) {
        auto* style = new SliderAbsoluteSetStyle(slider->style());
        style->setParent(slider);
        slider->setStyle(style);
    }

    homework_ = new ClassroomHomework(scheduleId_, uid_, this, ui_.homeWorkBtn, ui_.mainWid);
    // Homework uploads and deletions are announced to the teacher through the chat's custom group
    // messages.
    connect(homework_->List(), &HomeWorkListWid::UploadFinish, chat_, &ClassroomChat::HomeworkUploaded);
    connect(homework_->List(), &HomeWorkListWid::DeleteHomeWork, chat_, &ClassroomChat::HomeworkDeleted);
    ui_.stackedWidget->setMouseTracking(true);

    connect(session_, &ClassroomSession::Joined, this, &KroWindow::OnJoined);
    connect(session_, &ClassroomSession::TeacherNotIn, this, &KroWindow::OnTeacherNotIn);
    connect(session_, &ClassroomSession::LeaveRequested, this, &KroWindow::Leave);
    connect(session_, &ClassroomSession::JoinTimedOut, this, &KroWindow::OnJoinTimeout);
    // CloseNow calls close() a second time; the session is then in Closing, so CloseRequested
    // answers true and the close goes through.
    connect(session_, &ClassroomSession::CloseNow, this, &KroWindow::close);

    // BoardTools gets a getter instead of a pointer, so each call sees whatever controller the
    // manager holds at that moment, null included.
    tools_ = new BoardTools([] { return GetKROManager()->GetBoardController(); }, permissions_, this);
    toolColumn_ = new BoardToolColumn(*tools_, *this, ui_, this);
    InitToolButtons();
    // Drawing starts disabled, matching drawEnable false in JoinOption; the teacher's
    // DrawingAllowed message can turn it on.
    ApplyDrawEnable(false);

    connect(ui_.penWidthSlider, &QSlider::valueChanged, this, &KroWindow::PenWidthSlideChange);
    chatPanel_ = new ClassroomChatPanel(*chat_, ui_, this);
    connect(chat_, &ClassroomChat::SendAnswered, this,
            [this](int code, const QString& desc) { SendMsgRes(code, desc.toUtf8().constData()); });
    // The filter catches Enter in the chat input and resizes of the board area; see eventFilter.
    ui_.chatSendMsgEdit->installEventFilter(this);
    ui_.whiteBoardWid->installEventFilter(this);

    strip_ = new ClassroomVideoStrip(ui_.RenderWid, ui_.teacherlay, ui_.videolay, teacherId_, userId_);
    connect(strip_, &ClassroomVideoStrip::RotateRequested, this, &KroWindow::RotateVideo);
    connect(strip_, &ClassroomVideoStrip::PopOutRequested, this, &KroWindow::DealExternalWindow);

    av_ = new ClassroomAudioVideo(GetKROManager(), permissions_, *strip_, ui_, userId_, teacherId_, this);
    connect(ui_.pBarSliderPlus, &PBarSliderPlus::HandleChange, this, &KroWindow::MicValueChange);
    connect(ui_.volSlider, &QSlider::valueChanged, this, &KroWindow::VoiceValueChange);

    // The dispatch gets the raw UTF-8 ids from the entry info, not the QString copies kept above.
    control_ = new TeacherControlDispatch(qvin.userID, qvin.teacheUserID, ClassroomVideoStrip::kMaxStudentTiles, this);
    ConnectTeacherControl();
}

KroWindow::~KroWindow()
{
    // A window deleted without its close road still leaves nothing of itself
    // behind in the manager, the audio/video object or the board.
    RemoveListeners();
    // The board was given boardRelay_ through the join option, so that callback is removed before
    // the relay is deleted below.
    if (SlatrixController* board = Board())
        board->RemoveCallback(boardRelay_);
    toolColumn_->ClosePalette();
    // The relays are deleted through .data(), so a relay that is already gone makes this a delete
    // of null.
    delete imStatusRelay_.data();
    delete eventRelay_.data();
    delete messageRelay_.data();
    delete boardRelay_.data();
    delete vyncRelay_.data();
}

SlatrixController* KroWindow::Board() const
{
    return GetKROManager()->GetBoardController();
}

IVYNCCloud* KroWindow::Cloud() const
{
    return GetKROManager()->GetVYNCCloud();
}

// Returns the dialog's exec result, 0 when another tip is already up, and no value when the window
// was deleted during the dialog's loop. Callers test the optional, not the number: a refused tip
// returns 0, which still counts as present, so OnJoinTimeout leaves even then.
std::optional<int> KroWindow::RunTip(const QString& title, const QString& text, const QString& confirm,
                                     bool bottomRight, QWidget* parent)
{
    if (shownTip_) {
        // Each reminder would run inside the last one's loop: one is enough.
        LOG(WARNING) << "A reminder is up; not shown: " << common::EscapedForLog(Utf8(title + QLatin1Char(' ') + text));
        return 0;
    }
    QPointer<KroWindow> self(this);
    // The dialog is deleted by hand after exec; held in a QPointer, it becomes a delete of null if
    // the dialog was destroyed during its own loop.
    QPointer<TipDlg> dialog = new TipDlg(parent);
    shownTip_ = dialog;
    dialog->SetTipText(title, text);
    dialog->SetButtons(confirm, QString(), true, false);
    if (bottomRight)
        dialog->MoveToBottomRight();
    const int result = dialog->exec();
    delete dialog.data();
    // exec ran a nested event loop, and the window may have been deleted inside it; no member is
    // touched then.
    if (!self)
        return std::nullopt;
    return result;
}

// ---------------------------------------------------------------- join road

void KroWindow::EnterClassroom()
{
    // Without a class id there is nothing to join: the window leaves before any listener is
    // registered.
    if (!classId_) {
        LOG(WARNING) << "Lesson entry with room id \"" << common::EscapedForLog(entry_.qvinInfo.roomID)
                     << "\", which names no class; leaving";
        Leave();
        return;
    }
    // Set before registering, so RemoveListeners undoes the registration on any later close or
    // destruction.
    listenersAdded_ = true;
    // The overlay is a window of its own that the window manager may have closed;
    // the time-out runs with the join all the same.
    ShowMask(kMaskLoading, true);
    // The listeners are in place before sign-in starts, so events raised during the join reach the
    // window.
    KROManager* manager = GetKROManager();
    manager->AddIMStatusListener(imStatusRelay_);
    manager->AddMessageListener(messageRelay_);
    manager->AddEventListener(eventRelay_);
    Cloud()->addCallback(vyncRelay_);
    av_->Entering();
    StartLogin();
}

void KroWindow::StartLogin()
{
    session_->Start(Utf8(userId_), userSig_, JoinOption());
}

KROClassroomOption KroWindow::JoinOption() const
{
    KROClassroomOption option;
    // EnterClassroom checks classId_ before this is reached, so on that path the 0 is never used.
    option.classId = classId_.value_or(0);
    option.openCamera = false;
    option.openMic = true;
    option.boardCallback = boardRelay_;
    option.boardInitParam.drawEnable = false;
    option.boardInitParam.toolType = SLATRIX_TOOL_TYPE_PEN;
    option.boardInitParam.brushColor = {61, 147, 255, 255};
    option.boardInitParam.brushThin = 30;
    return option;
}

void KroWindow::CallbackJoin(int code, const char* /*desc*/)
{
    session_->JoinResult(code);
}

void KroWindow::OnJoined()
{
    ShowMask(kMaskNone, false);
    // The student's own tile is added only once the join has succeeded; the teacher's chat name is
    // set at the same point, below.
    AddVideoTile(userId_, QString(), photo_, false, true, false);
    EmbedBoard();
    // Reports the student's name and photo to the teacher as a custom group message; its result is
    // not watched.
    GetKROManager()->SendGroupCustomMessage(
        teacher_control_writer::ReportName(Utf8(userName_), Utf8(photo_), Utf8(teacherId_)), KROCallback());
    chat_->TeacherJoined();
    av_->Joined();
}

void KroWindow::OnTeacherNotIn()
{
    // The mask stays visible, with mode kMaskNone, while the dialog asks whether to try again.
    ShowMask(kMaskNone, true);
    // The form's own texts: the teacher is not in the classroom yet.
    QPointer<KroWindow> self(this);
    QPointer<TipDlg> dialog = new TipDlg(this);
    // The dialog takes shownTip_ only when no other tip holds it, so RunTip calls made while it
    // runs are refused.
    if (!shownTip_)
        shownTip_ = dialog;
    const int result = dialog->exec();
    delete dialog.data();
    // After the modal loop the window may be gone, or the session may have moved on, for example
    // into Closing after a close; only a join that is still failed is acted on.
    if (!self || session_->CurrentRoad() != ClassroomSession::Road::JoinFailed)
        return;
    // Result 1 brings the loading mask back and joins once more; any other result leaves.
    if (result == 1) {
        ShowMask(kMaskLoading, true);
        session_->Rejoin();
        return;
    }
    Leave();
}

void KroWindow::EmbedBoard()
{
    SlatrixController* board = Board();
    if (board == nullptr)
        return;
    // The board's native render view is reparented into the board area's native window and sized
    // to it; resizeEvent and eventFilter keep that size afterwards.
    const SlatrixWindowHandle view = board->GetBoardRenderView();
    QWidget* area = ui_.whiteBoardWid;
    native_child_window::Reparent(view, static_cast<std::uint32_t>(area->winId()));
    board->SetBoardRenderViewPos(0, 0, area->width(), area->height());
    native_child_window::Show(view);
}

void KroWindow::OnJoinTimeout()
{
    // Leaves after the tip unless the window was deleted while the tip was up.
    if (!RunTip(QStringLiteral("提醒"), QStringLiteral("请求超时，请关闭重试"), QStringLiteral("稍后尝试"), false,
                this))
        return;
    Leave();
}

void KroWindow::ShowMask(int mode, bool visible)
{
    if (!mask_)
        return;
    mask_->SetMaskType(mode);
    // The mask is a window of its own, so it takes the window's geometry each time it is set.
    mask_->setGeometry(geometry());
    mask_->setVisible(visible);
    showNormal();
}

void KroWindow::Leave()
{
    // The main window is told to refresh its courses before close(), which may end in this
    // window's deletion.
    emit RefreshStudentMainWidnowCourse();
    av_->Leaving();
    close();
}

void KroWindow::on_closeBtn_clicked()
{
    Leave();
}

void KroWindow::on_leaveBtn_clicked()
{
    Leave();
}

void KroWindow::CloseByRecvMsg()
{
    Leave();
}

// ---------------------------------------------------------------- close road

void KroWindow::RemoveListeners()
{
    // listenersAdded_ makes the removal happen once, whether it is reached from closeEvent or from
    // the destructor.
    if (!listenersAdded_)
        return;
    listenersAdded_ = false;
    KROManager* manager = GetKROManager();
    manager->RemoveEventListener(eventRelay_);
    manager->RemoveMessageListener(messageRelay_);
    manager->RemoveIMStatusListener(imStatusRelay_);
    Cloud()->removeCallback(vyncRelay_);
}

void KroWindow::closeEvent(QCloseEvent* event)
{
    // The listeners are removed even when this close is ignored, so no manager event reaches the
    // window during the quit.
    RemoveListeners();
    // False means the quit is running; CloseNow calls close() again later, and that call goes
    // through.
    if (!session_->CloseRequested()) {
        event->ignore();
        return;
    }
    FinishClose();
    event->accept();
}

void KroWindow::FinishClose()
{
    StopViews();
    if (SlatrixController* board = Board()) {
        // Still there (the service never answered the quit): the board's window is
        // handed back to the root before this window's X window goes.
        native_child_window::Reparent(board->GetBoardRenderView(), 0);
        native_child_window::Sync();
    }
    // The mask and the reminder are windows of their own and are deleted here; .data() is null for
    // either one that has already gone.
    delete mask_.data();
    delete reminder_.data();
    toolColumn_->ClosePalette();
}

void KroWindow::StopViews()
{
    strip_->StopAndCloseAll();
    // Only a screen share that was started has a remote sub-stream view to stop.
    if (!screenShareOwner_.empty())
        Cloud()->stopRemoteSubStreamView(screenShareOwner_.c_str());
}

void KroWindow::onKROForceOffline()
{
    if (reminder_ && reminder_->isModal()) {
        // The notice is up already (only it runs modally as the reminder).
        LOG(WARNING) << "Signed in elsewhere again while the notice is up";
        return;
    }
    // A non-modal reminder, such as the removal notice from HandleGetOut, is deleted and replaced
    // by this one.
    delete reminder_.data();
    reminder_ = new TipDlg(this);
    reminder_->setAttribute(Qt::WA_DeleteOnClose);
    reminder_->StartCountDown(10);
    reminder_->SetButtons(QStringLiteral("10s后关闭"), QString(), true, false);
    reminder_->SetTipText(QStringLiteral("你的账号在其他设备登录了！如不是本人操作，请确定后重启程序！"), QString());
    QPointer<KroWindow> self(this);
    // exec runs a nested loop in which the window may be deleted, so MultiSpotLogin is emitted
    // only if the window still exists.
    reminder_->exec();
    if (self)
        emit MultiSpotLogin();
}

void KroWindow::onKROClassroomDestroy()
{
    session_->ClassroomDestroyed();
}

void KroWindow::onUserExit(const char* userId, int reason)
{
    LOG(INFO) << "onUserExit: " << Escaped(userId) << " reason: " << reason;
}

// ---------------------------------------------------------------- chrome

void KroWindow::showEvent(QShowEvent* event)
{
    setAttribute(Qt::WA_Mapped);
    QWidget::showEvent(event);
}

void KroWindow::resizeEvent(QResizeEvent* event)
{
    // The board's native view does not follow Qt's layout, so it is resized to the board area
    // here.
    if (SlatrixController* board = Board())
        native_child_window::Resize(board->GetBoardRenderView(), ui_.whiteBoardWid->width(),
                                    ui_.whiteBoardWid->height());
    QWidget::resizeEvent(event);
}

void KroWindow::mousePressEvent(QMouseEvent* event)
{
    // A left press anywhere on the window hides the homework list before the chrome sees the
    // press.
    if (event->button() == Qt::LeftButton)
        homework_->Hide();
    chrome_->Press(*event);
    QWidget::mousePressEvent(event);
}

void KroWindow::mouseMoveEvent(QMouseEvent* event)
{
    chrome_->Move(*event);
    QWidget::mouseMoveEvent(event);
}

void KroWindow::mouseReleaseEvent(QMouseEvent* event)
{
    chrome_->Release();
    QWidget::mouseReleaseEvent(event);
}

void KroWindow::on_minBtn_clicked()
{
    chrome_->Minimise();
}

void KroWindow::on_maxBtn_clicked()
{
    chrome_->ToggleMaximised();
}

void KroWindow::on_fullBtn_clicked()
{
    chrome_->ToggleFullScreen();
}

bool KroWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui_.chatSendMsgEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return and Enter send the line instead of adding a new one; returning true keeps the key
        // from the text edit.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            chatPanel_->Send();
            return true;
        }
    }
    // After the native view is repositioned, the resize event is consumed, so the board area's own
    // resize handling does not run.
    if (watched == ui_.whiteBoardWid && event->type() == QEvent::Resize) {
        if (SlatrixController* board = Board())
            board->SetBoardRenderViewPos(0, 0, ui_.whiteBoardWid->width(), ui_.whiteBoardWid->height());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- teacher control

void KroWindow::ConnectTeacherControl()
{
    using Dispatch = TeacherControlDispatch;
    // Each kind of teacher message the dispatch decodes goes to the helper that acts on it; only
    // the tile, board, screen-share and refusal cases need code in the window.
    connect(control_, &Dispatch::TeacherListed, av_, &ClassroomAudioVideo::ShowTeacher);
    connect(control_, &Dispatch::StudentNamed, chat_, &ClassroomChat::SetName);
    connect(control_, &Dispatch::StudentTileAdded, this,
            [this](const QString& id, const QString& name, const QString& photo, bool videoActive) {
                AddVideoTile(id, name, photo, videoActive, false, false);
            });
    // Going back to the board also stops the screen share's sub-stream view of the owner named in
    // the message.
    connect(control_, &Dispatch::BoardShown, this, [this](const std::string& owner) {
        tools_->ShowBoard();
        Cloud()->stopRemoteSubStreamView(owner.c_str());
    });
    connect(control_, &Dispatch::ScreenShareShown, this, &KroWindow::ShowScreenSharePage);
    connect(control_, &Dispatch::RemoteVideoChanged, av_, &ClassroomAudioVideo::SetRemoteVideo);
    connect(control_, &Dispatch::DrawingAllowed, this, &KroWindow::ApplyDrawEnable);
    connect(control_, &Dispatch::CameraAllowed, this, &KroWindow::ApplyCameraControl);
    connect(control_, &Dispatch::MicAllowed, this, &KroWindow::ApplyMicControl);
    connect(control_, &Dispatch::RemovedByTeacher, this, &KroWindow::HandleGetOut);
    connect(control_, &Dispatch::CameraGranted, av_, &ClassroomAudioVideo::StartOwnCamera);
    connect(control_, &Dispatch::CameraRefused, this, [this] {
        RunTip(QStringLiteral("视频互动人数已达上限"),
               QStringLiteral("最多支持接入2人，请等待互动学员关闭摄像头后重试"), QStringLiteral("确认"), false, this);
    });
}

void KroWindow::onKRORecvGroupCustomMessage(std::string fromUserId, std::string data)
{
    control_->Received(fromUserId, data);
}

void KroWindow::HandleGetOut()
{
    // Any earlier reminder is replaced and the microphone stops at once; the window leaves when
    // the countdown dialog emits EmitGetout.
    delete reminder_.data();
    av_->StopMic();
    reminder_ = new TipDlg(this);
    reminder_->setAttribute(Qt::WA_DeleteOnClose);
    reminder_->StartCountDown(3);
    reminder_->SetButtons(QStringLiteral("3s后关闭"), QString(), true, false);
    reminder_->SetTipText(QStringLiteral("已被老师移出教室"), QString());
    connect(reminder_.data(), &TipDlg::EmitGetout, this, &KroWindow::Leave);
    // show instead of exec keeps the dialog non-modal, which is how onKROForceOffline tells this
    // reminder apart from its own notice.
    reminder_->show();
}

// ---------------------------------------------------------------- board tools

void KroWindow::InitToolButtons()
{
    connect(&toolColumn_->Buttons(), &QButtonGroup::idClicked, this, &KroWindow::PaintToolBtnClicked);
}

void KroWindow::ApplyDrawEnable(bool allowed)
{
    tools_->SetDrawEnabled(allowed);
}

void KroWindow::PaintToolBtnClicked(int id)
{
    tools_->Click(id);
}

void KroWindow::PenWidthSlideChange(int value)
{
    tools_->SetThickness(value);
}

void KroWindow::ColorUpdate(int red, int green, int blue)
{
    tools_->SetColor(red, green, blue);
}

void KroWindow::on_paintBtn_clicked()
{
    toolColumn_->ToggleColumn();
}

void KroWindow::ShowScreenSharePage(const std::string& owner)
{
    tools_->ShowScreenShare();
    // The owner is kept so that StopViews can stop this view when the window closes.
    screenShareOwner_ = owner;
    Cloud()->startRemoteSubStreamView(owner.c_str(), ClassroomVideoStrip::ViewOf(ui_.screenWid));
}

void KroWindow::onScreenCapturePaused(int /*reason*/)
{
    tools_->ShowBoard();
}

void KroWindow::onScreenCaptureResumed(int /*reason*/)
{
    tools_->ShowScreenShare();
}

void KroWindow::onSLXInit()
{
    LOG(INFO) << "onSLXInit";
}

void KroWindow::onSLXHistroyDataSyncCompleted()
{
    LOG(INFO) << "onSLXHistroyDataSyncCompleted";
    ShowMask(kMaskNone, false);
}

void KroWindow::onSLXUndoStatusChanged(bool canUndo)
{
    tools_->SetCanUndo(canUndo);
}

void KroWindow::onSLXRedoStatusChanged(bool canRedo)
{
    tools_->SetCanRedo(canRedo);
}

void KroWindow::onSLXImageStatusChanged(const char* /*boardId*/, const char* /*url*/, SlatrixImageStatus status)
{
    // Status 1 and status 2 only switch the mask; any other value shows the load-failure tip.
    if (status == 1) {
        ShowMask(kMaskLoading, true);
    } else if (status == 2) {
        ShowMask(kMaskNone, false);
    } else {
        RunTip(QStringLiteral("提醒"), QStringLiteral("加载失败,请重试!"), QStringLiteral("确定"), false, this);
    }
}

void KroWindow::onSLXWarning(SlatrixWarningCode code, const char* msg)
{
    LOG(WARNING) << "onSLXWarning: " << code << " msg: " << Escaped(msg);
}

void KroWindow::onSLXError(SlatrixErrorCode code, const char* msg)
{
    LOG(WARNING) << "onSLXError: " << code << " msg: " << Escaped(msg);
    // Both values in one pass: a message holding "%1" stays as it came.
    if (!RunTip(QStringLiteral("错误"), QStringLiteral("白板错误 %1 : %2").arg(FromUtf8(msg), QString::number(code)),
                QStringLiteral("确定"), false, this))
        return;
    // This close() goes through CloseRequested like any other close, so a joined session still
    // quits first.
    close();
}

// ---------------------------------------------------------------- audio and video

void KroWindow::on_cameraBtn_clicked()
{
    av_->CameraPressed();
}

void KroWindow::onCameraDidReady()
{
    av_->CameraReady();
}

void KroWindow::onMicDidReady()
{
    av_->MicReady();
}

void KroWindow::MicValueChange(int value)
{
    av_->MicVolumeChanged(value);
}

void KroWindow::VoiceValueChange(int value)
{
    av_->SpeakerVolumeChanged(value);
}

void KroWindow::onUserVoiceVolume(VYNCVolumeInfo* userVolumes, uint32_t userVolumesCount, uint32_t /*totalVolume*/)
{
    av_->ShowVolumes(userVolumes, userVolumesCount);
}

void KroWindow::onKROUserVideoAvailable(std::string userId, bool available)
{
    LOG(INFO) << "onKROUserVideoAvailable: " << common::EscapedForLog(userId) << " available: " << available;
    av_->SetRemoteVideo(userId, available);
}

void KroWindow::onKROMemberQuit(std::vector<std::string> userIds)
{
    // For each member who quits, the tile is removed and the dispatch is told as well.
    for (const std::string& userId : userIds) {
        LOG(INFO) << "onKROMemberQuit userId: " << common::EscapedForLog(userId);
        const QString id = FromUtf8(userId);
        if (strip_->StudentTileOf(id) != nullptr)
            LOG(INFO) << "onKROMemberQuit delete widget";
        strip_->RemoveMember(id);
        control_->MemberQuit(id);
    }
}

void KroWindow::RotateVideo(std::string user_id, VideoRotate rotate)
{
    av_->Rotate(user_id, rotate);
}

void KroWindow::DealExternalWindow(TransportVideoData data)
{
    // A tile without active video is not popped out; only a tip is shown.
    if (!data.videoActive) {
        RunTip(QStringLiteral("未开启摄像头，开启后可放大、旋转画面"), QString(), QStringLiteral("知道了"));
        return;
    }
    ExternalWindow* window = strip_->PopOut(data);
    // The pop-out window's restore signal brings the tile back through RestoreExternalWindow,
    // which uses sender() to find the window to close.
    connect(window, &ExternalWindow::EmitExternalRestoreSignal, this, &KroWindow::RestoreExternalWindow);
}

void KroWindow::RestoreExternalWindow(TransportVideoData data)
{
    RestoreVideoTile(data);
    // sender() is the ExternalWindow connected in DealExternalWindow; qobject_cast gives null for
    // any other sender.
    strip_->ClosePopOut(qobject_cast<ExternalWindow*>(sender()));
}

void KroWindow::AddVideoTile(const QString& userId, const QString& name, const QString& photo, bool videoOn,
                             bool isSelf, bool isTeacher)
{
    strip_->AddTile(userId, name, photo, videoOn, isSelf, isTeacher);
}

void KroWindow::RestoreVideoTile(const TransportVideoData& data)
{
    strip_->RestoreTile(data);
}

void KroWindow::CloseExternalWindowOf(const QString& userId)
{
    strip_->CloseExternalWindowOf(userId);
}

void KroWindow::ApplyCameraControl(bool allowed)
{
    av_->SetCameraAllowed(allowed);
}

void KroWindow::ApplyMicControl(bool allowed)
{
    av_->SetMicAllowed(allowed);
}

void KroWindow::onError(QVMevokeError errCode, const char* errMsg)
{
    LOG(ERROR) << "onError: " << errCode << " errMsg: " << Escaped(errMsg);
    // Errors and warnings show their tip at the bottom right; only one tip can be up at a time.
    RunTip(QStringLiteral("温馨提醒"), av_->ErrorShown(errCode), QStringLiteral("确认"), true, this);
}

void KroWindow::onWarning(QVMevokeWarning warningCode, const char* warningMsg)
{
    LOG(WARNING) << "Warning: " << warningCode << " errMsg: " << Escaped(warningMsg);
    RunTip(QStringLiteral("温馨提醒"), ClassroomAudioVideo::WarningText(warningCode), QStringLiteral("确认"), true,
           this);
}

// ---------------------------------------------------------------- chat and homework

void KroWindow::on_sendMsgBtn_clicked()
{
    chatPanel_->Send();
}

void KroWindow::SendMsgRes(int code, const char* /*desc*/)
{
    // A failed send shows its tip first; if the window went during the tip, the panel is not
    // touched. Code 0 skips the tip and goes straight to Answered(0), which shows the bubble and
    // clears the input.
    if (code != 0 && !RunTip(QStringLiteral("发送信息失败"), QStringLiteral("错误原因: %1").arg(code),
                             QStringLiteral("确定"), false, this))
        return;
    chatPanel_->Answered(code);
}

void KroWindow::onKRORecvGroupTextMessage(std::string fromUserId, std::string text)
{
    // Both the sender id and the text are decoded as UTF-8 before the chat looks up the sender's
    // name.
    chat_->Received(FromUtf8(fromUserId), FromUtf8(text));
}

void KroWindow::on_homeWorkBtn_clicked()
{
    homework_->Toggle();
}

void KroWindow::RefreshHomeWork()
{
    homework_->Refresh();
}
