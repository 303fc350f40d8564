/*
 * Lays out and runs the student's lesson window: BuildForm makes the whole widget tree in code,
 * SetLessonInfo fills it in for one lesson and shows the controls its kind needs (live,
 * interactive live, recorded or replay), and StartPlay hands that kind's location to the
 * process-wide ApiVideoPlay, which draws into the video surface's X window and reports back
 * through PlayStatus. Those statuses, button clicks and progress-bar moves keep playing_ and the
 * play/pause look in step. Full screen lays the VideoControl and VideoSubTop bars over the
 * picture. Closing a lesson only hides the window so that the next SetLessonInfo can reuse it, and
 * the destructor first takes the video window away from the player.
 */
#include "VideoPlayer.h"

#include "ApiVideoPlay.h"
#include "AskDlg.h"
#include "AudioControl.h"
#include "AudioProgressBar.h"
#include "Classvue.h"
#include "CustomWheelListWidget.h"
#include "FullScreenWid.h"
#include "HoverBtn.h"
#include "OnlineList.h"
#include "PlayPauseBtn.h"
#include "ReplyListBtn.h"
#include "ReplyListWid.h"
#include "SettingsStore.h"
#include "TinyclassBtn.h"
#include "TransparentChatWid.h"
#include "VideoControl.h"
#include "VideoProgressBar.h"
#include "VideoSubTop.h"
#include "VideoWidget.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpacerItem>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <X11/Xlib.h>

namespace {

// Period of the poll in VlcTimerout that waits for libvlc's child window under the video surface;
// started again on each Playing status.
constexpr int kDriverWindowMs = 800;

// The selectors match object names set in BuildForm, so renaming a widget there drops its look
// here.
const char kStyleSheet[] =
    "#VideoPlayerClass{background-color:white;}"
    "#videoTopWid{background-color:#2A2A2A;}"
    "#videoContentWid{background-color:black;}"
    "#videoBottomWid{background-color:rgba(42,42,42,1);}"
    "#videoTopWid QPushButton,#videoBottomWid QPushButton,#videoBottomWid QToolButton"
    "{border:none;background:transparent;color:white;font:12px \"Microsoft YaHei\";}"
    "#courseTitleLab{color:white;font:13px \"Microsoft YaHei\";}"
    "#currentTimeLab,#separatorLab,#totalTimeLab{color:white;font:12px \"Microsoft YaHei\";}"
    "#chatWid{background-color:#F5F5F5;}"
    "#chatTopWid,#chatOnlineWid{background-color:white;}"
    "#chatLogoLab{font:14px \"Microsoft YaHei\";}"
    "#chatTopWid QPushButton,#showOnlineBtn,#emojiBtn{border:none;background:transparent;}"
    "#sendMsgBtn{background-color:rgba(29,169,162,1);color:white;border:none;font:13px \"Microsoft YaHei\";}"
    "#inputEdit{border:none;background-color:white;}";

// A Qt resource path of a UI image: "min.png" gives ":/Classvue/Resources/slices/min.png".
QString SlicePath(const char* file)
{
    return QStringLiteral(":/Classvue/Resources/slices/") + QLatin1String(file);
}

// Every container gets a name for the stylesheet; WA_StyledBackground is what lets a plain QWidget
// paint the stylesheet's background-color.
QWidget* Holder(QWidget* parent, const char* name)
{
    auto* widget = new QWidget(parent);
    widget->setObjectName(QLatin1String(name));
    widget->setAttribute(Qt::WA_StyledBackground);
    return widget;
}

QHBoxLayout* Row(QWidget* holder, int spacing = 6, QMargins margins = QMargins())
{
    auto* row = new QHBoxLayout(holder);
    row->setSpacing(spacing);
    row->setContentsMargins(margins);
    return row;
}

QVBoxLayout* Column(QWidget* holder, int spacing = 0)
{
    auto* column = new QVBoxLayout(holder);
    column->setSpacing(spacing);
    column->setContentsMargins(0, 0, 0, 0);
    return column;
}

QWidget* SpacerWidget(QWidget* parent, const char* name, QSizePolicy::Policy policy)
{
    QWidget* holder = Holder(parent, name);
    Row(holder, 0)->addItem(new QSpacerItem(20, 20, policy, QSizePolicy::Minimum));
    if (policy == QSizePolicy::Expanding)
        holder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return holder;
}

// The object name also picks the on_<name>_clicked slot that connectSlotsByName attaches in the
// constructor, so a button named "minBtn" reaches on_minBtn_clicked.
template <class Button>
Button* Named(QWidget* parent, const char* name, const QString& text = QString())
{
    auto* button = new Button(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    return button;
}

QLabel* Label(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    // Plain text, so a course title containing markup is shown as written rather than rendered.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// "h:m:s" of a number of seconds, each part without leading zeros.
QString TimeText(qint64 seconds)
{
    // For example 3725 seconds gives 3725 / 3600 = 1 hour, 3725 / 60 % 60 = 2 minutes and 3725 %
    // 60 = 5 seconds, "1:2:5".
    return QStringLiteral("%1:%2:%3").arg(seconds / 3600).arg(seconds / 60 % 60).arg(seconds % 60);
}

bool IsLive(int kind)
{
    return kind == CourseTypeLive || kind == CourseTypeLiveInteract;
}

}  // namespace

VideoPlayer::VideoPlayer(const ScheduleInfo& lesson, const std::string& userId, const std::string& userName, int kind,
                         QWidget* parent)
    : QWidget(parent), kind_(kind), lesson_(lesson), userId_(userId), userName_(userName)
{
    driverWindowTimer_ = new QTimer(this);

    // BuildForm has to run first: every widget pointer used below, and every name
    // connectSlotsByName matches, comes from it.
    BuildForm();
    setWindowFlags(windowFlags() | Qt::Window | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_DeleteOnClose);

    // Registered by name so these types can travel through queued connections and through the
    // player's call of the "PlayStatus" slot by name.
    qRegisterMetaType<std::string>("std::string");
    qRegisterMetaType<const char*>("const char *");
    qRegisterMetaType<mv::info::Play>("mv::info::Play");
    RegisterFullTypeMetaType();

    setWindowTitle(QStringLiteral("学生观看助手"));

    audioBtn_->SetIcons(SlicePath("micro_on.png"), SlicePath("micro_off.png"), QSize(16, 16));
    refreshVideoBtn_->SetIcons(SlicePath("video_refresh_on.png"), SlicePath("video_refresh_off.png"), QSize(32, 32));
    checkDeviceBtn_->SetIcons(SlicePath("check_device.png"), SlicePath("check_device.png"), QSize(32, 32));

    // The full-screen bars and the centre play/pause button start hidden; FullFunc and the play
    // statuses show them.
    videoControl_ = new VideoControl(this, this);
    videoControl_->hide();
    videoSubTop_ = new VideoSubTop(this, this);
    videoSubTop_->hide();
    playPauseBtn_ = new PlayPauseBtn(videoContentWid_);
    playPauseBtn_->hide();
    connect(playPauseBtn_, &QPushButton::clicked, this, &VideoPlayer::on_controlVideoPlayBtn_clicked);

    // Mouse tracking delivers mouseMoveEvent without a pressed button, which full screen needs to
    // bring its bars back on any movement.
    for (QWidget* widget : {static_cast<QWidget*>(this), static_cast<QWidget*>(videoWidget_), videoContentWid_,
                            videoWid_, backWid_, static_cast<QWidget*>(chatListWid_), chatWid_})
        widget->setMouseTracking(true);

    onlineList_ = new OnlineList(chatWid_);
    onlineList_->hide();
    replyList_ = new ReplyListWid(this, videoWid_);
    replyList_->hide();
    transparentChat_ = new TransparentChatWid(videoContentWid_);
    transparentChat_->hide();

    // The filter opens the segment list when the pointer enters its button and closes it when the
    // pointer leaves the list.
    replyListBtn_->installEventFilter(this);
    replyList_->installEventFilter(this);

    // The saved volumes are read before any playback; SetSpeakerVolume clamps the speaker value to
    // 0..100 and sets the volume icons.
    const AudioVolumeInfo volumes = LoadAudioVolume();
    speakerVolume_ = volumes.audio_volume;
    micVolume_ = volumes.mic_volume;
    SetSpeakerVolume(speakerVolume_);

    MakeConnections();
    // Claimed here as well as in StartPlay, so statuses reach this window's PlayStatus slot from
    // the start.
    ApiVideoPlay::Instance()->SetOwner(this);
    tinyclassBtn_->setEnabled(false);
    // Attaches each on_<objectName>_clicked slot to the button of that name; it runs last so that
    // every named button already exists.
    QMetaObject::connectSlotsByName(this);
}

VideoPlayer::~VideoPlayer()
{
    // The video surface's X window goes with this widget: the stream player must
    // stop drawing into it first.
    ApiVideoPlay::Instance()->ReleaseWindow(VideoWindow());
    // The volumes are written back so the next window opens with them.
    SaveAudioVolume(speakerVolume_, micVolume_);
    delete audioControl_;
    delete hintDlg_;
    delete videoControl_;
    delete playPauseBtn_;
    delete onlineList_;
    delete replyList_;
    delete videoSubTop_;
}

void VideoPlayer::BuildForm()
{
    // Two columns side by side: the video column with its top bar, picture, interactive-room row
    // and controls, and a chat column fixed at 249 pixels.
    setObjectName(QStringLiteral("VideoPlayerClass"));
    resize(1049, 584);
    setWindowIcon(QIcon(QStringLiteral(":/Classvue/icon/icon.ico")));
    setStyleSheet(QLatin1String(kStyleSheet));

    Column(this)->addWidget(backWid_ = Holder(this, "backWid"));
    QHBoxLayout* backRow = Row(backWid_, 0);
    videoWid_ = Holder(backWid_, "videoWid");
    videoWid_->setMinimumWidth(800);
    chatWid_ = Holder(backWid_, "chatWid");
    chatWid_->setMinimumWidth(249);
    chatWid_->setMaximumWidth(249);
    // Stretch 1 gives the video column all width beyond the chat column's fixed 249 pixels.
    backRow->addWidget(videoWid_, 1);
    backRow->addWidget(chatWid_);

    // The video column.
    QVBoxLayout* videoColumn = Column(videoWid_);
    videoTopWid_ = Holder(videoWid_, "videoTopWid");
    videoTopWid_->setMaximumHeight(39);
    videoTopWid_->setMinimumHeight(39);
    QHBoxLayout* topRow = Row(videoTopWid_, 6, QMargins(10, 0, 10, 0));
    auto* returnCourseBtn = Named<QPushButton>(videoTopWid_, "returnCourseBtn", QStringLiteral("返回我的课程"));
    returnCourseBtn->setIcon(QIcon(SlicePath("return.png")));
    returnCourseBtn->setIconSize(QSize(11, 11));
    topRow->addWidget(returnCourseBtn);
    courseTitleLab_ = Label(videoTopWid_, "courseTitleLab", QString());
    topRow->addWidget(courseTitleLab_, 1, Qt::AlignCenter);
    videoMinCloseWid_ = Holder(videoTopWid_, "videoMinCloseWid");
    QHBoxLayout* minCloseRow = Row(videoMinCloseWid_);
    auto* minBtn2 = Named<QPushButton>(videoMinCloseWid_, "minBtn_2");
    minBtn2->setIcon(QIcon(SlicePath("min.png")));
    auto* closeBtn2 = Named<QPushButton>(videoMinCloseWid_, "closeBtn_2");
    closeBtn2->setIcon(QIcon(SlicePath("close.png")));
    minCloseRow->addWidget(minBtn2);
    minCloseRow->addWidget(closeBtn2);
    topRow->addWidget(videoMinCloseWid_);
    videoColumn->addWidget(videoTopWid_);

    videoContentWid_ = Holder(videoWid_, "videoContentWid");
    videoContentWid_->setMinimumSize(800, 450);
    QHBoxLayout* contentRow = Row(videoContentWid_, 0);
    // This widget's native window is the one VideoWindow hands to the player to draw into.
    videoWidget_ = new VideoWidget(videoContentWid_);
    videoWidget_->setObjectName(QStringLiteral("videoWidget"));
    contentRow->addWidget(videoWidget_, 1);
    // A 136-pixel side column inside the picture area; ResetControls hides it for each lesson.
    tinyclassFullScreenWid_ = Holder(videoContentWid_, "tinyclassFullScreenWid");
    tinyclassFullScreenWid_->setFixedWidth(136);
    auto* roomColumn = Column(tinyclassFullScreenWid_);
    roomColumn->addWidget(Holder(tinyclassFullScreenWid_, "tinyclassFullScreenWid_2"));
    contentRow->addWidget(tinyclassFullScreenWid_);
    videoColumn->addWidget(videoContentWid_, 1);

    tinyclassWid_ = Holder(videoWid_, "tinyclassWid");
    Row(tinyclassWid_)->addWidget(Holder(tinyclassWid_, "tinyclassWid2"));
    videoColumn->addWidget(tinyclassWid_);

    videoBottomWid_ = Holder(videoWid_, "videoBottomWid");
    videoBottomWid_->setMaximumHeight(75);
    QVBoxLayout* bottomColumn = Column(videoBottomWid_);
    videoProgressBar_ = new VideoProgressBar(videoBottomWid_);
    videoProgressBar_->setObjectName(QStringLiteral("videoProgressBar"));
    videoProgressBar_->setMaximumHeight(10);
    bottomColumn->addWidget(videoProgressBar_);
    QWidget* controlRowWid = Holder(videoBottomWid_, "videoBottomControlWid");
    QHBoxLayout* controlRow = Row(controlRowWid, 20, QMargins(20, 5, 16, 5));
    bottomColumn->addWidget(controlRowWid);

    controlVideoPlayBtn_ = Named<QToolButton>(controlRowWid, "controlVideoPlayBtn");
    controlVideoPlayBtn_->setMinimumWidth(75);
    controlVideoPlayBtn_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    controlRow->addWidget(controlVideoPlayBtn_);
    // Three expanding spacers sit around the live controls; ApplyKindLayout shows the ones that
    // suit each lesson kind.
    controlRow->addWidget(spacerItemWid_3_ = SpacerWidget(controlRowWid, "spacerItemWid_3", QSizePolicy::Expanding));

    timeWid_ = Holder(controlRowWid, "timeWid");
    QHBoxLayout* timeRow = Row(timeWid_, 2);
    timeRow->addWidget(currentTimeLab_ = Label(timeWid_, "currentTimeLab", QStringLiteral("00:00:00")));
    timeRow->addWidget(separatorLab_ = Label(timeWid_, "separatorLab", QStringLiteral("/")));
    timeRow->addWidget(totalTimeLab_ = Label(timeWid_, "totalTimeLab", QStringLiteral("00:00:00")));
    replyListWid_ = Holder(timeWid_, "replyListWid");
    replyListBtn_ = new ReplyListBtn(replyListWid_);
    replyListBtn_->setObjectName(QStringLiteral("replyListBtn"));
    replyListBtn_->setMinimumSize(100, 26);
    replyListBtn_->setCursor(Qt::PointingHandCursor);
    Row(replyListWid_)->addWidget(replyListBtn_);
    timeRow->addWidget(replyListWid_);
    controlRow->addWidget(timeWid_);

    liveWid_ = Holder(controlRowWid, "liveWid");
    QHBoxLayout* liveRow = Row(liveWid_, 20);
    liveRow->addWidget(audioBtn2_ = Named<QPushButton>(liveWid_, "audioBtn2"));
    audioWid_ = Holder(liveWid_, "audioWid");
    QHBoxLayout* audioRow = Row(audioWid_);
    audioRow->addWidget(audioBtn_ = Named<HoverBtn>(audioWid_, "audioBtn"));
    audioProgressBar_ = new AudioProgressBar(audioWid_);
    audioProgressBar_->setObjectName(QStringLiteral("audioProgressBar"));
    audioRow->addWidget(audioProgressBar_);
    liveRow->addWidget(audioWid_);
    liveRow->addWidget(cameraBtn_ = Named<QPushButton>(liveWid_, "cameraBtn"));
    tinyclassBtn_ = new TinyclassBtn(liveWid_);
    tinyclassBtn_->setObjectName(QStringLiteral("tinyclassBtn"));
    tinyclassBtn_->setFixedSize(52, 52);
    liveRow->addWidget(tinyclassBtn_);
    controlRow->addWidget(liveWid_);

    controlRow->addWidget(spacerItemWid_ = SpacerWidget(controlRowWid, "spacerItemWid", QSizePolicy::Expanding));
    volumeBtn_ = Named<QPushButton>(controlRowWid, "volumeBtn");
    volumeBtn_->setIconSize(QSize(35, 35));
    controlRow->addWidget(volumeBtn_);
    fullScreenWid_ = new FullScreenWid(controlRowWid);
    fullScreenWid_->setObjectName(QStringLiteral("fullScreenWid"));
    controlRow->addWidget(fullScreenWid_);
    controlRow->addWidget(spacerItemWid_2_ = SpacerWidget(controlRowWid, "spacerItemWid_2", QSizePolicy::Expanding));
    refreshVideoBtn_ = Named<HoverBtn>(controlRowWid, "refreshVideoBtn");
    refreshVideoBtn_->setFixedSize(32, 32);
    controlRow->addWidget(refreshVideoBtn_);
    checkDeviceBtn_ = Named<HoverBtn>(controlRowWid, "checkDeviceBtn");
    checkDeviceBtn_->setFixedSize(32, 32);
    controlRow->addWidget(checkDeviceBtn_);
    videoColumn->addWidget(videoBottomWid_);

    // The chat column.
    QVBoxLayout* chatColumn = Column(chatWid_, 5);
    QWidget* chatTopWid = Holder(chatWid_, "chatTopWid");
    QHBoxLayout* chatTopRow = Row(chatTopWid, 6, QMargins(10, 5, 10, 5));
    chatTopRow->addWidget(Label(chatTopWid, "chatLogoLab", QStringLiteral("交流区")));
    chatTopRow->addStretch(1);
    chatTopRow->addWidget(Named<QPushButton>(chatTopWid, "settingBtn"));
    auto* minBtn = Named<QPushButton>(chatTopWid, "minBtn");
    minBtn->setIcon(QIcon(SlicePath("min.png")));
    chatTopRow->addWidget(minBtn);
    auto* closeBtn = Named<QPushButton>(chatTopWid, "closeBtn");
    closeBtn->setIcon(QIcon(SlicePath("close.png")));
    chatTopRow->addWidget(closeBtn);
    chatColumn->addWidget(chatTopWid);

    QWidget* chatOnlineWid = Holder(chatWid_, "chatOnlineWid");
    QHBoxLayout* onlineRow = Row(chatOnlineWid, 2, QMargins(10, 2, 10, 2));
    onlineRow->addWidget(Label(chatOnlineWid, "onlineLab_2", QStringLiteral("当前在线")));
    onlineRow->addWidget(onlineLab_ = Label(chatOnlineWid, "onlineLab", QStringLiteral("正在获取")));
    onlineRow->addWidget(Label(chatOnlineWid, "onlineLab_3", QStringLiteral("人")));
    onlineRow->addStretch(1);
    onlineRow->addWidget(Named<QPushButton>(chatOnlineWid, "showOnlineBtn"));
    chatColumn->addWidget(chatOnlineWid);

    QWidget* chatViewWid = Holder(chatWid_, "chatViewWid");
    chatListWid_ = new CustomWheelListWidget(chatViewWid);
    chatListWid_->setObjectName(QStringLiteral("chatListWid"));
    chatListWid_->setFrameShape(QFrame::NoFrame);
    chatListWid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Column(chatViewWid)->addWidget(chatListWid_);
    chatViewWid->setMouseTracking(true);
    chatColumn->addWidget(chatViewWid, 1);

    QWidget* chatBottom = Holder(chatWid_, "chatBottom");
    chatBottom->setMaximumHeight(67);
    QVBoxLayout* chatBottomColumn = Column(chatBottom);
    QWidget* chatInputWid = Holder(chatBottom, "chatInputWid");
    inputEdit_ = new QPlainTextEdit(chatInputWid);
    inputEdit_->setObjectName(QStringLiteral("inputEdit"));
    inputEdit_->setFrameShape(QFrame::NoFrame);
    inputEdit_->setContextMenuPolicy(Qt::NoContextMenu);
    inputEdit_->setPlaceholderText(QStringLiteral("请在此输入内容......"));
    Column(chatInputWid)->addWidget(inputEdit_);
    chatBottomColumn->addWidget(chatInputWid);
    QWidget* chatBottomWid = Holder(chatBottom, "chatBottomWid");
    QHBoxLayout* sendRow = Row(chatBottomWid, 6, QMargins(5, 0, 5, 2));
    auto* emojiBtn = Named<HoverBtn>(chatBottomWid, "emojiBtn");
    emojiBtn->SetIcons(SlicePath("emoji_on.png"), SlicePath("emoji.png"), QSize(16, 16));
    emojiBtn->hide();
    sendRow->addWidget(emojiBtn);
    sendRow->addStretch(1);
    auto* sendMsgBtn = Named<QPushButton>(chatBottomWid, "sendMsgBtn", QStringLiteral("发送"));
    sendMsgBtn->setFixedSize(60, 26);
    sendRow->addWidget(sendMsgBtn);
    chatBottomColumn->addWidget(chatBottomWid);
    chatColumn->addWidget(chatBottom);
}

void VideoPlayer::MakeConnections()
{
    // Each timeout polls for libvlc's child window until VlcTimerout stops the timer.
    connect(driverWindowTimer_, &QTimer::timeout, this, &VideoPlayer::VlcTimerout);
    connect(fullScreenWid_, &FullScreenWid::FullScreen, this, &VideoPlayer::FullFunc);
    connect(videoWidget_, &VideoWidget::UpdateFullScreen, this, &VideoPlayer::FullFuncByVideoWidget);
    connect(videoWidget_, &VideoWidget::PressClick, this, &VideoPlayer::on_controlVideoPlayBtn_clicked);
    connect(videoProgressBar_, &VideoProgressBar::BarValueChange, this, &VideoPlayer::RecvBarValueChange);
    // The segment list held the control bar open; once the list hides, the bar may hide itself
    // again.
    connect(replyList_, &ReplyListWid::HideSignal, this, [this] {
        if (videoControl_)
            videoControl_->SetAutoHide(true);
    });
}

unsigned VideoPlayer::VideoWindow() const
{
    // winId gives the widget a native window when it has none, so the id is usable even before the
    // widget is shown; ApiVideoPlay takes it as an X11 window id.
    return unsigned(videoWidget_->winId());
}

void VideoPlayer::SetLessonInfo(const VideoPlayInfo& info, const ScheduleInfo& lesson, int kind,
                                const std::string& userName)
{
    // The hidden window is reused for each lesson, so the closing state CloseLesson left behind is
    // cleared first.
    closing_ = false;
    // Full screen is left before the controls are laid out for the new kind.
    if (fullScreen_) {
        FullFunc(false, mv::info::FullType::FullScreen);
        fullScreenWid_->SetFullState(false, mv::info::FullType::FullScreen);
    }
    chatRoomEntered_ = false;

    lesson_ = lesson;
    const QString title = QStringLiteral("%1 %2 %3")
                              .arg(QString::fromStdString(lesson.title), QString::fromStdString(lesson.issue),
                                   QString::fromStdString(lesson.course_name));
    courseTitleLab_->setText(title);
    videoSubTop_->SetTitle(title.toStdString());
    userName_ = userName;
    delete hintDlg_;
    transparentChat_->Clear();

    // The kind member moves on with SetPlayKind, which compares it with the new one.
    if (kind == CourseTypeRecorded || kind == CourseTypeReplay)
        emit EmitReady();
    // ResetControls still passes the old kind_ to videoControl_; the SetKind(kind) at the end then
    // sets the new one, so that call has to stay last.
    ResetControls();
    ApplyKindLayout(kind);

    if (kind == CourseTypeRecorded) {
        recorded_ = info.recorded;
    } else if (kind == CourseTypeReplay) {
        segments_ = info.replyList;
        // The segment picker, both on the bar and over full screen, is hidden only for a replay of
        // exactly one segment.
        const bool several = segments_.segments.size() != 1;
        replyListWid_->setVisible(several);
        videoControl_->ShowReplyList(several);
        replyList_->SetSegments(segments_.segments);
    } else if (IsLive(kind)) {
        entry_ = info.entry;
    }
    videoControl_->SetKind(kind);
}

void VideoPlayer::ApplyKindLayout(int kind)
{
    // raiseHand implies live, since IsLive also accepts CourseTypeLiveInteract.
    const bool live = IsLive(kind);
    const bool raiseHand = kind == CourseTypeLiveInteract;
    timeWid_->setVisible(!live);
    videoProgressBar_->setVisible(!live);
    // For example an interactive live lesson shows the second and third spacers, a plain live one
    // the first and third, and a recorded lesson only the first.
    spacerItemWid_->setVisible(!raiseHand);
    spacerItemWid_2_->setVisible(raiseHand);
    spacerItemWid_3_->setVisible(live);
    chatWid_->setVisible(live);
    videoMinCloseWid_->setVisible(!live);
    liveWid_->setVisible(live);
    // Only interactive live lessons show the raise-hand button; the camera button stays hidden for
    // every live kind.
    if (live) {
        tinyclassBtn_->setVisible(raiseHand);
        cameraBtn_->hide();
    }
    if (raiseHand) {
        audioBtn2_->hide();
        audioProgressBar_->setValue(0);
    }
    if (kind == CourseTypeRecorded) {
        replyListWid_->hide();
        videoControl_->ShowReplyList(false);
    }
}

void VideoPlayer::ResetControls()
{
    // Each lesson starts with the playing look and with the overlays, room rows and audio controls
    // hidden; ApplyKindLayout then shows what the kind needs.
    ShowPlayingLook();
    audioProgressBar_->setValue(speakerVolume_);
    tinyclassWid_->hide();
    checkDeviceBtn_->hide();
    videoMinCloseWid_->hide();
    tinyclassFullScreenWid_->hide();
    videoControl_->hide();
    videoControl_->SetKind(kind_);
    transparentChat_->hide();
    audioWid_->hide();
    audioBtn2_->hide();
    videoSubTop_->hide();
}

void VideoPlayer::ShowPlayingLook()
{
    playing_ = true;
    controlVideoPlayBtn_->setText(QString());
    controlVideoPlayBtn_->setIcon(QIcon(SlicePath("video_stop.png")));
    CentrePlayPauseBtn();
    playPauseBtn_->SetPlaying(true);
    playPauseBtn_->update();
    playPauseBtn_->hide();
}

void VideoPlayer::ShowPausedLook()
{
    playing_ = false;
    videoControl_->SetPlaying(false);
    controlVideoPlayBtn_->setText(QStringLiteral("已暂停"));
    controlVideoPlayBtn_->setIcon(QIcon(SlicePath("stop_on.png")));
    CentrePlayPauseBtn();
    playPauseBtn_->SetPlaying(false);
    playPauseBtn_->update();
    playPauseBtn_->show();
}

void VideoPlayer::CentrePlayPauseBtn()
{
    if (!playPauseBtn_)
        return;
    // Called after every look change, full-screen switch and drag, since the spot depends on the
    // window's position and the picture's size.
    const int x = videoWidget_->width() / 2 + this->x() - playPauseBtn_->width() / 4;
    const int y = videoWidget_->height() / 2 + videoTopWid_->height() + this->y();
    playPauseBtn_->move(x, y);
}

void VideoPlayer::SetPlayKind(int kind)
{
    // Only a move between a live and a non-live kind acts, and only a move into live: Live to
    // LiveInteract, or live to recorded, does nothing here.
    const int old = kind_;
    kind_ = kind;
    if (IsLive(old) == IsLive(kind))
        return;
    if (IsLive(kind))
        EnterChatRoom();
}

void VideoPlayer::EnterChatRoom()
{
    // The lesson's chat room joins here once the chat-room client exists.
}

void VideoPlayer::StartPlay()
{
    QString url;
    // The location comes from what SetLessonInfo kept for the current kind_.
    if (IsLive(kind_)) {
        url = QString::fromStdString(entry_.videoInfo.rtmpPullUrl);
    } else if (kind_ == CourseTypeRecorded) {
        url = QString::fromStdString(recorded_.url);
    } else if (kind_ == CourseTypeReplay) {
        // A replay starts at its first segment; arg(1, 2, 10, '0') gives "01", the form in which
        // RecvReplyInfoByReplyWid compares segment numbers.
        currentSegment_ = QStringLiteral("%1").arg(1, 2, 10, QLatin1Char('0'));
        // With no segments url stays empty, and Play reports that as an Error status.
        if (!segments_.segments.empty())
            url = QString::fromStdString(segments_.segments.front().url);
    }
    ApiVideoPlay* player = ApiVideoPlay::Instance();
    // The player is process-wide; claiming it again makes this window the one that receives the
    // statuses of the media it starts.
    player->SetOwner(this);
    player->Play(VideoWindow(), url);
    // Asked for after Play; the player applies it again from Playing on until libvlc confirms it.
    player->SetVolume(speakerVolume_);
}

void VideoPlayer::StopPlay()
{
    ApiVideoPlay::Instance()->Stop();
}

void VideoPlayer::PlayStatus(mv::info::Play status)
{
    // Only recorded lessons and replays have a time and a length to show; a live stream's length
    // stays unknown.
    const bool timed = kind_ == CourseTypeRecorded || kind_ == CourseTypeReplay;
    switch (status) {
    case mv::info::Play::TimeChanged:
        if (timed)
            SetCurrentTime(ApiVideoPlay::Instance()->GetTime());
        break;
    case mv::info::Play::Playing:
        if (timed)
            SetTotalTime(ApiVideoPlay::Instance()->GetLength());
        delete hintDlg_;
        // Each Playing starts the poll again, until VlcTimerout finds libvlc's child window.
        driverWindowTimer_->start(kDriverWindowMs);
        playing_ = true;
        videoControl_->SetPlaying(true);
        // The playing look without ShowPlayingLook: the centre button is updated but not hidden,
        // and videoControl_ learns the state too.
        controlVideoPlayBtn_->setText(QString());
        controlVideoPlayBtn_->setIcon(QIcon(SlicePath("video_stop.png")));
        CentrePlayPauseBtn();
        playPauseBtn_->SetPlaying(true);
        playPauseBtn_->update();
        break;
    // A stopped media shows the paused look, so the next click calls Resume, which restarts a
    // media that has ended.
    case mv::info::Play::Stopped:
        ShowPausedLook();
        break;
    // The error adds a hint dialog over the paused look.
    case mv::info::Play::Error:
        ShowPausedLook();
        ShowHint(QStringLiteral("播放失败"));
        break;
    default:
        break;
    }
}

void VideoPlayer::on_controlVideoPlayBtn_clicked()
{
    // Flipped first, and TogglePlayback then acts on the new value; a click on the picture and the
    // centre button come here as well.
    playing_ = !playing_;
    videoControl_->SetPlaying(playing_);
    TogglePlayback();
}

void VideoPlayer::TogglePlayback()
{
    if (playing_) {
        controlVideoPlayBtn_->setText(QString());
        controlVideoPlayBtn_->setIcon(QIcon(SlicePath("video_stop.png")));
        ApiVideoPlay::Instance()->Resume();
    } else {
        controlVideoPlayBtn_->setText(QStringLiteral("已暂停"));
        controlVideoPlayBtn_->setIcon(QIcon(SlicePath("stop_on.png")));
        ApiVideoPlay::Instance()->Pause();
    }
    CentrePlayPauseBtn();
    playPauseBtn_->SetPlaying(playing_);
    playPauseBtn_->update();
    playPauseBtn_->show();
}

void VideoPlayer::on_refreshVideoBtn_clicked()
{
    refreshVideoBtn_->setEnabled(false);
    ApiVideoPlay* player = ApiVideoPlay::Instance();
    // Reload restarts the media into the kept window, and the speaker volume is then asked for
    // again for the restarted media.
    player->Reload();
    player->SetVolume(speakerVolume_);
    refreshVideoBtn_->setEnabled(true);
}

void VideoPlayer::on_cameraBtn_clicked() {}

void VideoPlayer::VlcTimerout()
{
    // libvlc draws into a child window of the video surface and is told to take no
    // mouse input there, so clicks reach the surface; the timer only waits for
    // that child to exist.
    Display* display = XOpenDisplay(nullptr);
    // Without an X display this tick does nothing and the timer keeps running.
    if (!display)
        return;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // XQueryTree returns zero on failure; the timer stops only once the surface has at least one
    // child window.
    if (XQueryTree(display, Window(VideoWindow()), &root, &parent, &children, &count) && count > 0)
        driverWindowTimer_->stop();
    // The children list is Xlib's allocation and is freed with XFree; the display opened for this
    // tick is closed after it.
    if (children)
        XFree(children);
    XCloseDisplay(display);
}

void VideoPlayer::on_volumeBtn_clicked()
{
    // A fresh popup on each click, placed at the cursor; the old one is deleted first.
    delete audioControl_;
    audioControl_ = new AudioControl(this);
    audioControl_->SetValue(speakerVolume_);
    // The control bar is kept from auto-hiding while the popup is open; the popup's HideSignal
    // lets it hide again.
    videoControl_->SetAutoHide(false);
    connect(audioControl_, &AudioControl::ValueChange, this, &VideoPlayer::AudioValueChange);
    // The QPointer makes the lambda do nothing if the control bar is already gone when the popup
    // hides.
    QPointer<VideoControl> control = videoControl_;
    connect(audioControl_, &AudioControl::HideSignal, this, [control] {
        if (control)
            control->SetAutoHide(true);
    });
    audioControl_->show();
    audioControl_->move(QCursor::pos());
}

void VideoPlayer::AudioValueChange(int value)
{
    SetSpeakerVolume(value);
    ApiVideoPlay::Instance()->SetVolume(speakerVolume_);
}

void VideoPlayer::SetSpeakerVolume(int volume)
{
    // Out-of-range values are clamped, so 130 becomes 100, and the clamped value is the one the
    // player receives.
    speakerVolume_ = qBound(0, volume, 100);
    // Any non-zero volume shows the sound icon, zero the mute icon.
    volumeBtn_->setIcon(QIcon(SlicePath(speakerVolume_ != 0 ? "sourd_off.png" : "sound_mute.png")));
    if (videoControl_)
        videoControl_->UpdateVolumeIcon(speakerVolume_);
}

void VideoPlayer::SetVolumeEnabled(bool on)
{
    // With volume off, audioBtn2_ is shown and the button gets its own off icon; turning it on
    // restores the icon from the kept volume.
    volumeBtn_->setEnabled(on);
    videoControl_->SetVolumeEnabled(on);
    audioBtn2_->setVisible(!on);
    if (on)
        SetSpeakerVolume(speakerVolume_);
    else
        volumeBtn_->setIcon(QIcon(SlicePath("sourd_off2.png")));
}

void VideoPlayer::ShowHint(const QString& text)
{
    delete hintDlg_;
    hintDlg_ = new AskDlg(this);
    hintDlg_->setAttribute(Qt::WA_DeleteOnClose);
    hintDlg_->SetHintMsg(text);
    hintDlg_->show();
}

// Recorded lessons and replays.

void VideoPlayer::SetTotalTime(qint64 ms)
{
    // A length of 0 (live, or still opening) keeps the old labels, but the slider maximum still
    // becomes 0, which RecvBarValueChange treats as nothing to seek within.
    if (ms != 0) {
        totalTimeLab_->setText(TimeText(ms / 1000));
        videoControl_->SetTotalTime(TimeText(ms / 1000));
    }
    // The slider counts milliseconds: 90000 ms gives a maximum of 90000 and a label of "0:1:30".
    videoProgressBar_->Slider()->setMaximum(int(ms));
    videoControl_->SetProgressRange(int(ms));
}

void VideoPlayer::SetCurrentTime(qint64 ms)
{
    const qint64 value = ms + 1000;
    videoProgressBar_->SetValue(int(value));
    videoControl_->SetProgress(int(value));
    if (value != 0) {
        currentTimeLab_->setText(TimeText(value / 1000));
        videoControl_->SetCurrentTime(TimeText(value / 1000));
    }
}

void VideoPlayer::RecvBarValueChange(int value)
{
    std::lock_guard<std::mutex> lock(seekLock_);
    const int maximum = videoProgressBar_->Slider()->maximum();
    // The length is not known yet: there is nothing to seek within.
    if (maximum <= 0)
        return;
    // Seeking a paused media resumes it first, so the button and bars show playing.
    if (!playing_) {
        playing_ = true;
        videoControl_->SetPlaying(true);
        TogglePlayback();
    }
    // For example a value of 45000 on a maximum of 90000 seeks to 0.5; Seek restarts a player that
    // is not playing.
    float position = float(value) / float(maximum);
    ApiVideoPlay::Instance()->Seek(position);
}

void VideoPlayer::RecvReplyInfoByReplyWid(QString num, std::string url)
{
    replyList_->hide();
    // Picking the segment already playing only closes the list.
    if (num == currentSegment_)
        return;
    videoControl_->SetAutoHide(false);
    // Play replaces the current media in the same window.
    ApiVideoPlay::Instance()->Play(VideoWindow(), QString::fromStdString(url));
    if (!playing_) {
        playing_ = true;
        videoControl_->SetPlaying(true);
        controlVideoPlayBtn_->setText(QString());
        controlVideoPlayBtn_->setIcon(QIcon(SlicePath("video_stop.png")));
        CentrePlayPauseBtn();
        playPauseBtn_->SetPlaying(true);
        playPauseBtn_->update();
        playPauseBtn_->show();
    }
    // The segment is recorded only after Play, then highlighted in the list.
    currentSegment_ = num;
    replyList_->SelectByNumber(num);
}

void VideoPlayer::RecvReplyListSignal(QPoint pos)
{
    // Placed relative to the window's own position, above the point the control bar reports.
    replyList_->move(pos.x() + x() + 20,
                     pos.y() + videoWid_->height() + y() - replyList_->height() / 2 - videoControl_->height() - 20);
    replyList_->show();
}

bool VideoPlayer::eventFilter(QObject* watched, QEvent* event)
{
    // The list opens to the right of the time labels, above the bottom bar, and the control bar is
    // kept from auto-hiding while it is open.
    if (watched == replyListBtn_ && event->type() == QEvent::Enter) {
        videoControl_->SetAutoHide(false);
        const int px = separatorLab_->width() + totalTimeLab_->width() + currentTimeLab_->width() + timeWid_->x() +
                       x() + 20;
        const int py = timeWid_->y() + videoWid_->height() + y() - replyList_->height() / 2 -
                       videoBottomWid_->height() - 20;
        replyList_->move(px, py);
        replyList_->show();
    } else if (watched == replyList_ && event->type() == QEvent::Leave) {
        replyList_->hide();
    }
    // Events are never consumed here; they still reach their targets.
    return QWidget::eventFilter(watched, event);
}

// Full screen, dragging, minimising, closing.

void VideoPlayer::FullFunc(bool is_full, mv::info::FullType type)
{
    // Kept so that Escape can leave the same mode and mouseMoveEvent knows when to place the bars
    // again.
    fullScreen_ = is_full;
    fullType_ = type;
    videoControl_->SetFullMode(is_full);
    videoWidget_->SetFullRequest(!is_full, mv::info::FullType::FullScreen);
    // Two modes: FullWindow maximizes the window with its own bars and without chat, while
    // FullScreen hides the bars and lays VideoControl and VideoSubTop over the picture.
    if (is_full && type == mv::info::FullType::FullWindow) {
        chatWid_->hide();
        videoTopWid_->show();
        videoBottomWid_->show();
        videoMinCloseWid_->show();
        videoSubTop_->hide();
        videoControl_->hide();
        showMaximized();
    } else if (is_full) {
        chatWid_->hide();
        videoTopWid_->hide();
        videoBottomWid_->hide();
        showNormal();
        showFullScreen();
        PlaceFullScreenBars();
        videoControl_->StartAutoHide();
    } else {
        // Leaving full screen brings the chat column back only for live kinds; other kinds get the
        // window buttons instead.
        const bool live = IsLive(kind_);
        chatWid_->setVisible(live);
        videoMinCloseWid_->setVisible(!live);
        videoTopWid_->show();
        videoBottomWid_->show();
        videoControl_->hide();
        transparentChat_->hide();
        videoSubTop_->hide();
        showNormal();
        chatListWid_->scrollToBottom();
    }
    // Entering either mode keeps the overlay chat at its newest bubble.
    if (is_full)
        transparentChat_->FollowBottom();
    update();
    CentrePlayPauseBtn();
}

void VideoPlayer::PlaceFullScreenBars()
{
    // The bars span the full width at the bottom and top edges and are raised above the picture;
    // mouseMoveEvent calls this on each move in FullScreen mode.
    videoControl_->setGeometry(0, height() - videoControl_->height(), width(), videoControl_->height());
    videoControl_->show();
    videoControl_->raise();
    videoSubTop_->setGeometry(0, 0, width(), videoSubTop_->height());
    videoSubTop_->show();
    videoSubTop_->raise();
}

void VideoPlayer::FullFuncByVideoControl(bool is_full, mv::info::FullType type)
{
    FullFunc(is_full, type);
    fullScreenWid_->SetFullState(fullScreen_, type);
}

void VideoPlayer::FullFuncByVideoWidget(bool is_full, mv::info::FullType type)
{
    // A full-screen change coming from the picture also clears the FullWindow state of the
    // full-screen button.
    FullFunc(is_full, type);
    fullScreenWid_->SetFullState(fullScreen_, type);
    fullScreenWid_->SetFullState(false, mv::info::FullType::FullWindow);
    videoWidget_->SetFullRequest(!is_full, type);
}

void VideoPlayer::CheckFullChatWidStatus(bool is_show)
{
    // The overlay chat appears only when asked for, in either full mode, and only for live
    // lessons.
    transparentChat_->setVisible(is_show && fullScreen_ && IsLive(kind_));
}

void VideoPlayer::keyPressEvent(QKeyEvent* event)
{
    // Escape leaves whichever full mode is on and resets both states of the full-screen button.
    if (event->key() == Qt::Key_Escape && fullScreen_) {
        fullScreen_ = false;
        FullFunc(false, fullType_);
        fullScreenWid_->SetFullState(false, fullType_);
        fullScreenWid_->SetFullState(false, mv::info::FullType::FullWindow);
    }
    QWidget::keyPressEvent(event);
}

void VideoPlayer::mousePressEvent(QMouseEvent* event)
{
    // Dragging starts only with the left button and outside full screen; pressOffset_ keeps where
    // in the window the press landed.
    if (event->button() == Qt::LeftButton && !fullScreen_)
        dragging_ = true;
    pressOffset_ = event->globalPos() - pos();
    onlineList_->hide();
    QWidget::mousePressEvent(event);
}

void VideoPlayer::mouseMoveEvent(QMouseEvent* event)
{
    // In FullScreen any movement brings the bars back; in a window a left-button drag moves it by
    // the kept offset.
    if (fullScreen_ && fullType_ == mv::info::FullType::FullScreen) {
        PlaceFullScreenBars();
    } else if (dragging_ && !fullScreen_) {
        move(event->globalPos() - pressOffset_);
        CentrePlayPauseBtn();
    }
    QWidget::mouseMoveEvent(event);
}

void VideoPlayer::mouseReleaseEvent(QMouseEvent* event)
{
    dragging_ = false;
    QWidget::mouseReleaseEvent(event);
}

void VideoPlayer::on_minBtn_clicked()
{
    showMinimized();
    onlineList_->hide();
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
    CloseLesson();
    // Without a main window the lesson is closed and nothing is refreshed.
    if (Classvue* mainWindow = MainWindowInstance())
        mainWindow->RefreshCourseByVideoPlayer();
}

void VideoPlayer::CloseLesson()
{
    // Chat and the online count are cleared so the hidden window shows nothing of this lesson when
    // it is reused.
    transparentChat_->Clear();
    onlineLab_->setText(QStringLiteral("正在获取"));
    tinyclassBtn_->setEnabled(false);
    inputEdit_->setEnabled(false);
    // Playback stops before the window hides.
    ApiVideoPlay::Instance()->Stop();
    playPauseBtn_->hide();
    closing_ = true;
    hide();
    lesson_ = ScheduleInfo();
    // A window whose chat room was entered closes once the chat room is left;
    // otherwise it stays hidden for the next lesson.
}

void VideoPlayer::CloseWithMainWindow()
{
    ApiVideoPlay::Instance()->Stop();
    closing_ = true;
    hide();
    playPauseBtn_->hide();
    // Without a chat room to leave, the main window may close at once.
    emit CloseMainWindow();
}
