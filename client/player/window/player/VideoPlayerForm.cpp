/*
 * Builds the player window's widget tree in code. SetupUi makes and lays out every widget and
 * keeps the ones other code needs in the form's members. It gives each widget an object name,
 * which the style sheet selects by and which slot connection by name relies on. ShowKind shows the
 * parts that fit a lesson kind, and Reset hides the extra panels and sets the speaker bar; Reset
 * must run before ShowKind, because ShowKind shows the min/close pair again for lessons that are
 * not live. ShowTitle puts the lesson's title in the top bar and returns it.
 */
#include "VideoPlayerForm.h"

#include "AudioProgressBar.h"
#include "CustomWheelListWidget.h"
#include "FullScreenWid.h"
#include "HoverBtn.h"
#include "OutsideText.h"
#include "Records.h"
#include "ReplyListBtn.h"
#include "TinyclassBtn.h"
#include "VideoProgressBar.h"
#include "VideoWidget.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

// Resource path of an image in the slices folder, e.g. "min.png" gives
// ":/Classvue/Resources/slices/min.png".
QString PlayerSlicePath(const char* file)
{
    return QStringLiteral(":/Classvue/Resources/slices/") + QLatin1String(file);
}

namespace {

// Every rule selects by object name (#name), so renaming a widget in SetupUi silently drops its
// look; only the top bar, the video area, the bottom bar and the chat column are styled here.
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

// WA_StyledBackground is needed for a plain QWidget to paint the background-color its style-sheet
// rule gives, such as the black video area and the dark bars.
QWidget* Holder(QWidget* parent, const char* name)
{
    auto* widget = new QWidget(parent);
    widget->setObjectName(QLatin1String(name));
    widget->setAttribute(Qt::WA_StyledBackground);
    return widget;
}

// The row is laid into holder, which owns it; spacing defaults to 6 px and margins to none.
QHBoxLayout* Row(QWidget* holder, int spacing = 6, QMargins margins = QMargins())
{
    auto* row = new QHBoxLayout(holder);
    row->setSpacing(spacing);
    row->setContentsMargins(margins);
    return row;
}

// A column with no margins and, unless given, no spacing between items.
QVBoxLayout* Column(QWidget* holder, int spacing = 0)
{
    auto* column = new QVBoxLayout(holder);
    column->setSpacing(spacing);
    column->setContentsMargins(0, 0, 0, 0);
    return column;
}

// A QSpacerItem cannot be hidden, so it is wrapped in a named widget that ShowKind can show or
// hide; an Expanding one also makes its holder expand across, so it takes the row's spare width.
QWidget* SpacerWidget(QWidget* parent, const char* name, QSizePolicy::Policy policy)
{
    QWidget* holder = Holder(parent, name);
    Row(holder, 0)->addItem(new QSpacerItem(20, 20, policy, QSizePolicy::Minimum));
    if (policy == QSizePolicy::Expanding)
        holder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return holder;
}

// Makes a button of any class with its object name, which must match an on_<name>_clicked slot of
// the window for connectSlotsByName to wire it.
template <class Button>
Button* Named(QWidget* parent, const char* name, const QString& text = QString())
{
    auto* button = new Button(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    return button;
}

// Plain text: whatever the label shows, such as a lesson title, is never read as rich text.
QLabel* Label(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

void VideoPlayerForm::SetupUi(QWidget* window)
{
    // This object name is what the style sheet's first rule selects.
    window->setObjectName(QStringLiteral("VideoPlayerClass"));
    // 1049 = the video column's minimum width 800 + the chat column's fixed width 249.
    window->resize(1049, 584);
    window->setWindowIcon(QIcon(QStringLiteral(":/Classvue/icon/icon.ico")));
    window->setStyleSheet(QLatin1String(kStyleSheet));

    // backWid fills the window; in its row the video takes all spare width (stretch 1) while the
    // chat column stays 249 px.
    Column(window)->addWidget(backWid = Holder(window, "backWid"));
    QHBoxLayout* backRow = Row(backWid, 0);
    videoWid = Holder(backWid, "videoWid");
    videoWid->setMinimumWidth(800);
    chatWid = Holder(backWid, "chatWid");
    chatWid->setMinimumWidth(249);
    chatWid->setMaximumWidth(249);
    backRow->addWidget(videoWid, 1);
    backRow->addWidget(chatWid);

    // The video column.
    QVBoxLayout* videoColumn = Column(videoWid);
    videoTopWid = Holder(videoWid, "videoTopWid");
    // Fixed at 39 px; PlaybackLook::Centre adds this height when it places the round button.
    videoTopWid->setMaximumHeight(39);
    videoTopWid->setMinimumHeight(39);
    QHBoxLayout* topRow = Row(videoTopWid, 6, QMargins(10, 0, 10, 0));
    // returnCourseBtn, minBtn_2 and closeBtn_2 are not kept as members; they reach the window's
    // slots of the same names through their object names alone.
    auto* returnCourseBtn = Named<QPushButton>(videoTopWid, "returnCourseBtn", QStringLiteral("返回我的课程"));
    returnCourseBtn->setIcon(QIcon(PlayerSlicePath("return.png")));
    returnCourseBtn->setIconSize(QSize(11, 11));
    topRow->addWidget(returnCourseBtn);
    courseTitleLab = Label(videoTopWid, "courseTitleLab", QString());
    // Stretch 1 and centred: the title takes the space between the return button and the min/close
    // pair.
    topRow->addWidget(courseTitleLab, 1, Qt::AlignCenter);
    videoMinCloseWid = Holder(videoTopWid, "videoMinCloseWid");
    QHBoxLayout* minCloseRow = Row(videoMinCloseWid);
    auto* minBtn2 = Named<QPushButton>(videoMinCloseWid, "minBtn_2");
    minBtn2->setIcon(QIcon(PlayerSlicePath("min.png")));
    auto* closeBtn2 = Named<QPushButton>(videoMinCloseWid, "closeBtn_2");
    closeBtn2->setIcon(QIcon(PlayerSlicePath("close.png")));
    minCloseRow->addWidget(minBtn2);
    minCloseRow->addWidget(closeBtn2);
    topRow->addWidget(videoMinCloseWid);
    videoColumn->addWidget(videoTopWid);

    videoContentWid = Holder(videoWid, "videoContentWid");
    // At least 800 by 450, a 16:9 area for the video.
    videoContentWid->setMinimumSize(800, 450);
    QHBoxLayout* contentRow = Row(videoContentWid, 0);
    videoWidget = new VideoWidget(videoContentWid);
    videoWidget->setObjectName(QStringLiteral("videoWidget"));
    // The video takes the row; the 136 px strip at its right holds room views in full screen and
    // is hidden by Reset.
    contentRow->addWidget(videoWidget, 1);
    tinyclassFullScreenWid = Holder(videoContentWid, "tinyclassFullScreenWid");
    tinyclassFullScreenWid->setFixedWidth(136);
    auto* roomColumn = Column(tinyclassFullScreenWid);
    tinyclassFullScreenWid2 = Holder(tinyclassFullScreenWid, "tinyclassFullScreenWid_2");
    auto* fullRoomColumn = Column(tinyclassFullScreenWid2, 3);
    // Full-screen views stack from the top with 3 px between them.
    fullRoomColumn->setAlignment(Qt::AlignTop);
    roomColumn->addWidget(tinyclassFullScreenWid2);
    contentRow->addWidget(tinyclassFullScreenWid);
    videoColumn->addWidget(videoContentWid, 1);

    tinyclassWid = Holder(videoWid, "tinyclassWid");
    tinyclassWid2 = Holder(tinyclassWid, "tinyclassWid2");
    // Views under the video line up from the left with 3 px spacing and 5 px margins.
    Row(tinyclassWid2, 3, QMargins(5, 5, 5, 5))->setAlignment(Qt::AlignLeft);
    Row(tinyclassWid, 0)->addWidget(tinyclassWid2);
    videoColumn->addWidget(tinyclassWid);

    videoBottomWid = Holder(videoWid, "videoBottomWid");
    // At most 75 px: the progress bar, itself at most 10 px, over the control row.
    videoBottomWid->setMaximumHeight(75);
    QVBoxLayout* bottomColumn = Column(videoBottomWid);
    videoProgressBar = new VideoProgressBar(videoBottomWid);
    videoProgressBar->setObjectName(QStringLiteral("videoProgressBar"));
    videoProgressBar->setMaximumHeight(10);
    bottomColumn->addWidget(videoProgressBar);
    QWidget* controlRowWid = Holder(videoBottomWid, "videoBottomControlWid");
    // 20 px between controls; which of the three expanding spacers ShowKind shows decides how the
    // controls spread over the row.
    QHBoxLayout* controlRow = Row(controlRowWid, 20, QMargins(20, 5, 16, 5));
    bottomColumn->addWidget(controlRowWid);

    controlVideoPlayBtn = Named<QToolButton>(controlRowWid, "controlVideoPlayBtn");
    controlVideoPlayBtn->setMinimumWidth(75);
    // Text beside icon, because PlaybackLook puts a text and an icon on this button for the paused
    // state; the minimum width of 75 px leaves room for that text.
    controlVideoPlayBtn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    controlRow->addWidget(controlVideoPlayBtn);
    controlRow->addWidget(spacerItemWid_3 = SpacerWidget(controlRowWid, "spacerItemWid_3", QSizePolicy::Expanding));

    timeWid = Holder(controlRowWid, "timeWid");
    QHBoxLayout* timeRow = Row(timeWid, 2);
    // The times start at zero until playback reports its own.
    timeRow->addWidget(currentTimeLab = Label(timeWid, "currentTimeLab", QStringLiteral("00:00:00")));
    timeRow->addWidget(separatorLab = Label(timeWid, "separatorLab", QStringLiteral("/")));
    timeRow->addWidget(totalTimeLab = Label(timeWid, "totalTimeLab", QStringLiteral("00:00:00")));
    // The replay-list button sits inside timeWid, so hiding timeWid for live lessons hides it too.
    replyListWid = Holder(timeWid, "replyListWid");
    replyListBtn = new ReplyListBtn(replyListWid);
    replyListBtn->setObjectName(QStringLiteral("replyListBtn"));
    replyListBtn->setMinimumSize(100, 26);
    replyListBtn->setCursor(Qt::PointingHandCursor);
    Row(replyListWid)->addWidget(replyListBtn);
    timeRow->addWidget(replyListWid);
    controlRow->addWidget(timeWid);

    // Controls for live lessons, shown or hidden together by ShowKind.
    liveWid = Holder(controlRowWid, "liveWid");
    QHBoxLayout* liveRow = Row(liveWid, 20);
    liveRow->addWidget(audioBtn2 = Named<QPushButton>(liveWid, "audioBtn2"));
    audioWid = Holder(liveWid, "audioWid");
    QHBoxLayout* audioRow = Row(audioWid);
    audioRow->addWidget(audioBtn = Named<HoverBtn>(audioWid, "audioBtn"));
    audioProgressBar = new AudioProgressBar(audioWid);
    audioProgressBar->setObjectName(QStringLiteral("audioProgressBar"));
    audioRow->addWidget(audioProgressBar);
    liveRow->addWidget(audioWid);
    liveRow->addWidget(cameraBtn = Named<QPushButton>(liveWid, "cameraBtn"));
    // The player window keeps this button disabled until the chat history has been shown.
    tinyclassBtn = new TinyclassBtn(liveWid);
    tinyclassBtn->setObjectName(QStringLiteral("tinyclassBtn"));
    tinyclassBtn->setFixedSize(52, 52);
    liveRow->addWidget(tinyclassBtn);
    controlRow->addWidget(liveWid);

    controlRow->addWidget(spacerItemWid = SpacerWidget(controlRowWid, "spacerItemWid", QSizePolicy::Expanding));
    volumeBtn = Named<QPushButton>(controlRowWid, "volumeBtn");
    volumeBtn->setIconSize(QSize(35, 35));
    controlRow->addWidget(volumeBtn);
    fullScreenWid = new FullScreenWid(controlRowWid);
    fullScreenWid->setObjectName(QStringLiteral("fullScreenWid"));
    controlRow->addWidget(fullScreenWid);
    controlRow->addWidget(spacerItemWid_2 = SpacerWidget(controlRowWid, "spacerItemWid_2", QSizePolicy::Expanding));
    // refreshVideoBtn and checkDeviceBtn are fixed at 32 px square, the icon size given to them at
    // the end of SetupUi.
    refreshVideoBtn = Named<HoverBtn>(controlRowWid, "refreshVideoBtn");
    refreshVideoBtn->setFixedSize(32, 32);
    controlRow->addWidget(refreshVideoBtn);
    checkDeviceBtn = Named<HoverBtn>(controlRowWid, "checkDeviceBtn");
    checkDeviceBtn->setFixedSize(32, 32);
    controlRow->addWidget(checkDeviceBtn);
    videoColumn->addWidget(videoBottomWid);

    // The chat column.
    QVBoxLayout* chatColumn = Column(chatWid, 5);
    chatTopWid = Holder(chatWid, "chatTopWid");
    QHBoxLayout* chatTopRow = Row(chatTopWid, 6, QMargins(10, 5, 10, 5));
    chatTopRow->addWidget(Label(chatTopWid, "chatLogoLab", QStringLiteral("交流区")));
    chatTopRow->addStretch(1);
    chatTopRow->addWidget(Named<QPushButton>(chatTopWid, "settingBtn"));
    // minBtn and closeBtn reach on_minBtn_clicked and on_closeBtn_clicked by name.
    auto* minBtn = Named<QPushButton>(chatTopWid, "minBtn");
    minBtn->setIcon(QIcon(PlayerSlicePath("min.png")));
    chatTopRow->addWidget(minBtn);
    auto* closeBtn = Named<QPushButton>(chatTopWid, "closeBtn");
    closeBtn->setIcon(QIcon(PlayerSlicePath("close.png")));
    chatTopRow->addWidget(closeBtn);
    chatColumn->addWidget(chatTopWid);

    chatOnlineWid = Holder(chatWid, "chatOnlineWid");
    QHBoxLayout* onlineRow = Row(chatOnlineWid, 2, QMargins(10, 2, 10, 2));
    onlineRow->addWidget(Label(chatOnlineWid, "onlineLab_2", QStringLiteral("当前在线")));
    // Only the middle label is kept as a member; the labels on either side of it are never
    // changed.
    onlineRow->addWidget(onlineLab = Label(chatOnlineWid, "onlineLab", QStringLiteral("正在获取")));
    onlineRow->addWidget(Label(chatOnlineWid, "onlineLab_3", QStringLiteral("人")));
    onlineRow->addStretch(1);
    onlineRow->addWidget(Named<QPushButton>(chatOnlineWid, "showOnlineBtn"));
    chatColumn->addWidget(chatOnlineWid);

    chatViewWid = Holder(chatWid, "chatViewWid");
    chatListWid = new CustomWheelListWidget(chatViewWid);
    chatListWid->setObjectName(QStringLiteral("chatListWid"));
    chatListWid->setFrameShape(QFrame::NoFrame);
    chatListWid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Column(chatViewWid)->addWidget(chatListWid);
    chatViewWid->setMouseTracking(true);
    // The message list takes all of the chat column's spare height.
    chatColumn->addWidget(chatViewWid, 1);

    QWidget* chatBottom = Holder(chatWid, "chatBottom");
    // At most 67 px for the input box and the send row together.
    chatBottom->setMaximumHeight(67);
    QVBoxLayout* chatBottomColumn = Column(chatBottom);
    QWidget* chatInputWid = Holder(chatBottom, "chatInputWid");
    inputEdit = new QPlainTextEdit(chatInputWid);
    inputEdit->setObjectName(QStringLiteral("inputEdit"));
    inputEdit->setFrameShape(QFrame::NoFrame);
    inputEdit->setContextMenuPolicy(Qt::NoContextMenu);
    inputEdit->setPlaceholderText(QStringLiteral("请在此输入内容......"));
    Column(chatInputWid)->addWidget(inputEdit);
    chatBottomColumn->addWidget(chatInputWid);
    QWidget* chatBottomWid = Holder(chatBottom, "chatBottomWid");
    QHBoxLayout* sendRow = Row(chatBottomWid, 6, QMargins(5, 0, 5, 2));
    auto* emojiBtn = Named<HoverBtn>(chatBottomWid, "emojiBtn");
    emojiBtn->SetIcons(PlayerSlicePath("emoji_on.png"), PlayerSlicePath("emoji.png"), QSize(16, 16));
    // Made but hidden; nothing in this form shows it.
    emojiBtn->hide();
    sendRow->addWidget(emojiBtn);
    sendRow->addStretch(1);
    // Its name wires it to on_sendMsgBtn_clicked.
    auto* sendMsgBtn = Named<QPushButton>(chatBottomWid, "sendMsgBtn", QStringLiteral("发送"));
    sendMsgBtn->setFixedSize(60, 26);
    sendRow->addWidget(sendMsgBtn);
    chatBottomColumn->addWidget(chatBottomWid);
    chatColumn->addWidget(chatBottom);

    audioBtn->SetIcons(PlayerSlicePath("micro_on.png"), PlayerSlicePath("micro_off.png"), QSize(16, 16));
    refreshVideoBtn->SetIcons(PlayerSlicePath("video_refresh_on.png"), PlayerSlicePath("video_refresh_off.png"),
                              QSize(32, 32));
    checkDeviceBtn->SetIcons(PlayerSlicePath("check_device.png"), PlayerSlicePath("check_device.png"), QSize(32, 32));
    // Mouse tracking along the chain from the video up to the window lets moves made with no
    // button pressed pass up to the window's mouseMoveEvent, which places the full-screen bars.
    for (QWidget* widget : {window, static_cast<QWidget*>(videoWidget), videoContentWid, videoWid, backWid,
                            static_cast<QWidget*>(chatListWid), chatWid})
        widget->setMouseTracking(true);
}

// Example: CourseTypeLiveInteract is both live and raise-hand. The times, progress bar and
// min/close pair hide; the chat column and live controls show with the raise-hand button;
// audioBtn2 and cameraBtn hide; the audio bar reads 0; and spacerItemWid_2 takes the place of
// spacerItemWid. This method only ever hides cameraBtn, audioBtn2 and replyListWid; it never shows
// them again.
void VideoPlayerForm::ShowKind(int kind)
{
    const bool live = kind == CourseTypeLive || kind == CourseTypeLiveInteract;
    const bool raiseHand = kind == CourseTypeLiveInteract;
    timeWid->setVisible(!live);
    videoProgressBar->setVisible(!live);
    spacerItemWid->setVisible(!raiseHand);
    spacerItemWid_2->setVisible(raiseHand);
    spacerItemWid_3->setVisible(live);
    chatWid->setVisible(live);
    videoMinCloseWid->setVisible(!live);
    liveWid->setVisible(live);
    if (live) {
        tinyclassBtn->setVisible(raiseHand);
        cameraBtn->hide();
    }
    if (raiseHand) {
        audioBtn2->hide();
        audioProgressBar->setValue(0);
    }
    // The segment-list button is hidden for recorded lessons.
    if (kind == CourseTypeRecorded)
        replyListWid->hide();
}

// The speaker bar takes the given volume; the raise-hand views, device check, min/close pair and
// audio controls are hidden until the kind's layout shows what it needs.
void VideoPlayerForm::Reset(int speakerVolume)
{
    audioProgressBar->setValue(speakerVolume);
    tinyclassWid->hide();
    checkDeviceBtn->hide();
    videoMinCloseWid->hide();
    tinyclassFullScreenWid->hide();
    audioWid->hide();
    audioBtn2->hide();
}

// Example: title "A", issue "" and course "C" give "A  C", with two spaces, before
// ShownOutsideText. The same text that goes into the label is returned for the full-screen bar.
QString VideoPlayerForm::ShowTitle(const ScheduleInfo& lesson)
{
    const QString title =
        ShownOutsideText(QStringLiteral("%1 %2 %3")
                             .arg(QString::fromStdString(lesson.title), QString::fromStdString(lesson.issue),
                                  QString::fromStdString(lesson.course_name)));
    courseTitleLab->setText(title);
    return title;
}
