/*
 * Builds the full-screen control bar in code and turns each of its actions into a queued call, by
 * name, on the owner through Invoke. The constructor builds the widgets and then lets
 * connectSlotsByName bind the on_<name>_clicked slots to the object names set in BuildForm, so a
 * renamed widget loses its slot and its style. A single-shot timer hides the bar, and showEvent,
 * enterEvent, leaveEvent and the event filter share it with the autoHide_ and inputFocused_ flags.
 */
#include "VideoControl.h"

#include "AudioProgressBar.h"
#include "HoverBtn.h"
#include "ReplyListBtn.h"
#include "PlaybackLook.h"
#include "TinyclassBtn.h"
#include "VideoProgressBar.h"

#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <initializer_list>

namespace {

// Used by StartAutoHide as the delay, in milliseconds, before the bar hides.
constexpr int kAutoHideMs = 3000;

// Each rule picks a widget by the object name BuildForm gives it, so the names here and there must
// match.
const char kStyleSheet[] =
    "#VideoControl,#videoBottomWid{background-color:rgba(42,42,42,0.9);}"
    "QPushButton,QToolButton{border:none;background:transparent;}"
    "QPushButton:pressed,QToolButton:pressed{padding-left:5px;padding-top:5px;}"
    "#controlVideoPlayBtn{color:white;font:12px \"Microsoft YaHei\";}"
    "#currentTimeLab,#separatorLab,#totalTimeLab{color:white;font:12px \"Microsoft YaHei\";}"
    "#fullSendBtn{background-color:rgba(29,169,162,1);color:white;font:13px \"Microsoft YaHei\";}"
    "#fullInputEdit{border:none;}"
    "#outFullBtn{color:white;font:10px \"Microsoft YaHei\";}";

QIcon Slice(const char* file)
{
    return QIcon(QStringLiteral(":/Classvue/Resources/slices/") + QLatin1String(file));
}

QString SlicePath(const char* file)
{
    return QStringLiteral(":/Classvue/Resources/slices/") + QLatin1String(file);
}

// A horizontal layout with no margins, installed on holder itself.
QHBoxLayout* Row(QWidget* holder, int spacing = 6)
{
    auto* row = new QHBoxLayout(holder);
    row->setSpacing(spacing);
    row->setContentsMargins(0, 0, 0, 0);
    return row;
}

// Wraps a spacer item in a widget, because a bare QSpacerItem has no show or hide and SetKind
// needs to toggle these gaps. With Expanding, the holder also takes the row's spare width; with
// Fixed it keeps its own.
QWidget* SpacerWidget(QWidget* parent, const char* name, int width, QSizePolicy::Policy policy)
{
    auto* holder = new QWidget(parent);
    holder->setObjectName(QLatin1String(name));
    Row(holder, 0)->addItem(new QSpacerItem(width, 20, policy, QSizePolicy::Minimum));
    if (policy == QSizePolicy::Expanding)
        holder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return holder;
}

QLabel* TimeLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

}  // namespace

VideoControl::VideoControl(QObject* owner, QWidget* parent) : QWidget(parent), owner_(owner)
{
    // Runs before any widget exists, so it comes ahead of every call that BuildForm and the
    // connections below make.
    RegisterFullTypeMetaType();
    BuildForm();

    // show, enter, leave and the event filter all use hideTimer_, so it is made here before any of
    // them can run.
    hideTimer_ = new QTimer(this);
    hideTimer_->setSingleShot(true);
    connect(hideTimer_, &QTimer::timeout, this, &QWidget::hide);

    // The filter reads Enter and the focus changes on the chat input, and the mouse entering the
    // replay list button.
    fullInputEdit_->installEventFilter(this);
    replyListBtn_->installEventFilter(this);
    // Each press or drag of the progress bar becomes a seek request on the owner.
    connect(videoProgressBar_, &VideoProgressBar::BarValueChange, this,
            [this](int value) { Invoke("RecvBarValueChange", Q_ARG(int, value)); });

    refreshVideoBtn_->SetIcons(SlicePath("video_refresh_on.png"), SlicePath("video_refresh_off.png"), QSize(32, 32));
    audioBtn_->SetIcons(SlicePath("micro_on.png"), SlicePath("micro_off.png"), QSize(16, 16));
    // Must follow BuildForm, since it finds children by object name. fullSendBtn and outFullBtn
    // are local there but still match; checkDeviceBtn has no slot, so it does nothing.
    QMetaObject::connectSlotsByName(this);
}

VideoControl::~VideoControl()
{
    hideTimer_->stop();
}

void VideoControl::BuildForm()
{
    setObjectName(QStringLiteral("VideoControl"));
    resize(1591, 77);
    // Without this attribute a plain QWidget subclass does not paint the background colour set in
    // the style sheet.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QString::fromUtf8(kStyleSheet));

    auto* column = new QVBoxLayout(this);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);

    // Stacks the progress bar above the row of controls; the row's groups, numbered below from
    // left to right, are the units that SetKind shows and hides.
    auto* videoBottomWid = new QWidget(this);
    videoBottomWid->setObjectName(QStringLiteral("videoBottomWid"));
    videoBottomWid->setAttribute(Qt::WA_StyledBackground);
    videoBottomWid->setMaximumHeight(75);
    column->addWidget(videoBottomWid);
    auto* bottomColumn = new QVBoxLayout(videoBottomWid);
    bottomColumn->setSpacing(0);
    bottomColumn->setContentsMargins(0, 0, 0, 0);

    videoProgressBar_ = new VideoProgressBar(videoBottomWid);
    videoProgressBar_->setObjectName(QStringLiteral("videoProgressBar"));
    videoProgressBar_->setMaximumHeight(10);
    bottomColumn->addWidget(videoProgressBar_);

    auto* controls = new QWidget(videoBottomWid);
    controls->setObjectName(QStringLiteral("videoBottomControlWid"));
    controls->setMaximumHeight(67);
    bottomColumn->addWidget(controls);
    auto* row = new QHBoxLayout(controls);
    row->setSpacing(20);
    row->setContentsMargins(20, 5, 16, 5);

    // 1. Play and pause.
    controlVideoPlayBtn_ = new QToolButton(controls);
    controlVideoPlayBtn_->setObjectName(QStringLiteral("controlVideoPlayBtn"));
    controlVideoPlayBtn_->setMinimumWidth(75);
    controlVideoPlayBtn_->setIcon(Slice("video_stop.png"));
    controlVideoPlayBtn_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    row->addWidget(controlVideoPlayBtn_);

    // 2.
    spacerItemWid_3_ = SpacerWidget(controls, "spacerItemWid_3", 13, QSizePolicy::Fixed);
    row->addWidget(spacerItemWid_3_);

    // 3. The one-line chat input.
    fullInputEditWid_ = new QWidget(controls);
    fullInputEditWid_->setObjectName(QStringLiteral("FullInputEditWid"));
    auto* inputRow = Row(fullInputEditWid_, 0);
    checkChatWidBtn_ = new QPushButton(fullInputEditWid_);
    checkChatWidBtn_->setObjectName(QStringLiteral("checkChatWidBtn"));
    checkChatWidBtn_->setIcon(Slice("fullChatOnBtn.png"));
    checkChatWidBtn_->setIconSize(QSize(51, 39));
    inputRow->addWidget(checkChatWidBtn_);
    inputRow->addSpacing(20);
    fullInputEdit_ = new QLineEdit(fullInputEditWid_);
    fullInputEdit_->setObjectName(QStringLiteral("fullInputEdit"));
    fullInputEdit_->setMinimumSize(216, 30);
    fullInputEdit_->setMaximumWidth(216);
    fullInputEdit_->setPlaceholderText(QStringLiteral(" 请在此输入内容......"));
    inputRow->addWidget(fullInputEdit_);
    auto* fullSendBtn = new QPushButton(QStringLiteral("发送"), fullInputEditWid_);
    fullSendBtn->setObjectName(QStringLiteral("fullSendBtn"));
    fullSendBtn->setMinimumSize(44, 30);
    inputRow->addWidget(fullSendBtn);
    inputRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    row->addWidget(fullInputEditWid_);

    // 4. Times and the replay list button.
    timeWid_ = new QWidget(controls);
    timeWid_->setObjectName(QStringLiteral("timeWid"));
    timeWid_->setMinimumWidth(50);
    auto* timeRow = Row(timeWid_, 5);
    // Both times start as "00:00:00" until the owner sets them.
    currentTimeLab_ = TimeLabel(timeWid_, "currentTimeLab", QStringLiteral("00:00:00"));
    separatorLab_ = TimeLabel(timeWid_, "separatorLab", QStringLiteral("/"));
    totalTimeLab_ = TimeLabel(timeWid_, "totalTimeLab", QStringLiteral("00:00:00"));
    timeRow->addWidget(currentTimeLab_);
    timeRow->addWidget(separatorLab_);
    timeRow->addWidget(totalTimeLab_);
    // Lies inside timeWid_, so hiding the times also hides the replay list button; ShowReplyList
    // toggles only this part.
    replyListWid_ = new QWidget(timeWid_);
    replyListWid_->setObjectName(QStringLiteral("replyListWid"));
    auto* replyRow = Row(replyListWid_, 0);
    replyListBtn_ = new ReplyListBtn(replyListWid_);
    replyListBtn_->setObjectName(QStringLiteral("replyListBtn"));
    replyListBtn_->setMinimumSize(100, 26);
    replyRow->addWidget(replyListBtn_);
    replyRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    timeRow->addWidget(replyListWid_);
    row->addWidget(timeWid_);

    // 5. Microphone, camera and raise hand.
    liveWid_ = new QWidget(controls);
    liveWid_->setObjectName(QStringLiteral("liveWid"));
    auto* liveRow = Row(liveWid_, 20);
    liveRow->setContentsMargins(20, 0, 0, 0);
    // Shown only while the speaker is off (SetVolumeEnabled); its click does the same as
    // audioBtn_.
    audioBtn2_ = new QPushButton(liveWid_);
    audioBtn2_->setObjectName(QStringLiteral("audioBtn2"));
    audioBtn2_->setIcon(Slice("micro_off.png"));
    audioBtn2_->setIconSize(QSize(22, 22));
    liveRow->addWidget(audioBtn2_);
    audioWid_ = new QWidget(liveWid_);
    audioWid_->setObjectName(QStringLiteral("audioWid"));
    audioWid_->setMaximumWidth(70);
    auto* audioColumn = new QVBoxLayout(audioWid_);
    audioColumn->setSpacing(6);
    audioColumn->setContentsMargins(0, 10, 0, 0);
    auto* audioBtnRow = new QHBoxLayout();
    audioBtnRow->addItem(new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
    audioBtn_ = new HoverBtn(audioWid_);
    audioBtn_->setObjectName(QStringLiteral("audioBtn"));
    audioBtnRow->addWidget(audioBtn_);
    audioBtnRow->addItem(new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
    audioColumn->addLayout(audioBtnRow);
    auto* levelRow = new QHBoxLayout();
    levelRow->addItem(new QSpacerItem(5, 5, QSizePolicy::Expanding, QSizePolicy::Minimum));
    audioProgressBar_ = new AudioProgressBar(audioWid_);
    audioProgressBar_->setObjectName(QStringLiteral("audioProgressBar"));
    audioProgressBar_->setMaximumWidth(55);
    audioProgressBar_->setFixedHeight(6);
    // Starts at 50, the same as PlayerVolume's starting microphone volume, until SetAudioLevel is
    // called.
    audioProgressBar_->setValue(50);
    levelRow->addWidget(audioProgressBar_);
    levelRow->addItem(new QSpacerItem(5, 5, QSizePolicy::Expanding, QSizePolicy::Minimum));
    audioColumn->addLayout(levelRow);
    liveRow->addWidget(audioWid_);
    cameraBtn_ = new QPushButton(liveWid_);
    cameraBtn_->setObjectName(QStringLiteral("cameraBtn"));
    cameraBtn_->setMaximumWidth(36);
    cameraBtn_->setIcon(Slice("video_camera_off.png"));
    cameraBtn_->setIconSize(QSize(32, 32));
    liveRow->addWidget(cameraBtn_);
    tinyclassBtn_ = new TinyclassBtn(liveWid_);
    tinyclassBtn_->setObjectName(QStringLiteral("tinyclassBtn"));
    tinyclassBtn_->setFixedSize(52, 52);
    liveRow->addWidget(tinyclassBtn_);
    row->addWidget(liveWid_);

    // 6.
    spacerItemWid_ = SpacerWidget(controls, "spacerItemWid", 40, QSizePolicy::Expanding);
    row->addWidget(spacerItemWid_);

    // 7. Speaker volume.
    volumeBtn_ = new QPushButton(controls);
    volumeBtn_->setObjectName(QStringLiteral("volumeBtn"));
    volumeBtn_->setIcon(Slice("sourd_off.png"));
    volumeBtn_->setIconSize(QSize(35, 35));
    row->addWidget(volumeBtn_);

    // 8. Leave full screen.
    auto* outFullBtn = new QToolButton(controls);
    outFullBtn->setObjectName(QStringLiteral("outFullBtn"));
    outFullBtn->setIcon(Slice("out_full_screen.png"));
    outFullBtn->setIconSize(QSize(20, 20));
    outFullBtn->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    outFullBtn->setText(QStringLiteral("退出全屏"));
    row->addWidget(outFullBtn);

    // 9.
    spacerItemWid_2_ = SpacerWidget(controls, "spacerItemWid_2", 40, QSizePolicy::Expanding);
    row->addWidget(spacerItemWid_2_);

    // 10. Refresh, 11. device check (no action).
    refreshVideoBtn_ = new HoverBtn(controls);
    refreshVideoBtn_->setObjectName(QStringLiteral("refreshVideoBtn"));
    refreshVideoBtn_->setMinimumSize(32, 32);
    refreshVideoBtn_->setIcon(QIcon(QStringLiteral(":/VideoPlayer/Resources/slices/video_refresh_off.png")));
    refreshVideoBtn_->setIconSize(QSize(30, 30));
    row->addWidget(refreshVideoBtn_);
    auto* checkDeviceBtn = new HoverBtn(controls);
    checkDeviceBtn->setObjectName(QStringLiteral("checkDeviceBtn"));
    checkDeviceBtn->setMinimumSize(32, 32);
    checkDeviceBtn->setIcon(QIcon(QStringLiteral(":/VideoPlayer/Resources/slices/check_device_off.png")));
    checkDeviceBtn->setIconSize(QSize(32, 32));
    row->addWidget(checkDeviceBtn);
}

void VideoControl::Invoke(const char* slot, QGenericArgument a, QGenericArgument b)
{
    // Queued, so the owner's slot runs after the current event is handled, not inside it. The slot
    // is found by name at run time: a misspelt name or a wrong argument type fails only then, and
    // the result is not checked. The QPointer turns a deleted owner into null, and then nothing is
    // called.
    if (owner_)
        QMetaObject::invokeMethod(owner_.data(), slot, Qt::QueuedConnection, a, b);
}

// --- auto-hide --------------------------------------------------------------

void VideoControl::SetAutoHide(bool on)
{
    // Turning it on starts no countdown; the next show or mouse leave does.
    autoHide_ = on;
    if (!on)
        hideTimer_->stop();
}

void VideoControl::StartAutoHide()
{
    // start restarts a running timer, so each mouse leave gives the full 3 s again.
    if (autoHide_ && !inputFocused_)
        hideTimer_->start(kAutoHideMs);
}

void VideoControl::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    StartAutoHide();
}

void VideoControl::enterEvent(QEvent* event)
{
    // The bar stays while the mouse is over it; leaveEvent starts the countdown again.
    hideTimer_->stop();
    QWidget::enterEvent(event);
}

void VideoControl::leaveEvent(QEvent* event)
{
    StartAutoHide();
    QWidget::leaveEvent(event);
}

QPoint VideoControl::ReplyListPoint() const
{
    // Measured in the coordinates of timeWid_'s parent: the right end of the three time labels,
    // without the row's spacing. For example, timeWid_ at x 300 with labels 50, 8 and 50 px wide
    // gives (408, timeWid_'s y).
    return QPoint(separatorLab_->width() + totalTimeLab_->width() + currentTimeLab_->width() + timeWid_->x(),
                  timeWid_->y());
}

bool VideoControl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == replyListBtn_ && event->type() == QEvent::Enter) {
        // Keeps the bar up while the replay list is open. Returning false lets the button still
        // receive its Enter event.
        SetAutoHide(false);
        Invoke("RecvReplyListSignal", Q_ARG(QPoint, ReplyListPoint()));
        return false;
    }
    if (watched == fullInputEdit_) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Key_Enter is the keypad key, and Key_Return is the main one.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // Swallowed even when empty; the owner clears the text once sent.
                SendInput();
                return true;
            }
            break;
        }
        case QEvent::FocusIn:
            hideTimer_->stop();
            // While the input has the focus, a mouse leave starts no countdown, so the bar stays
            // up during typing.
            inputFocused_ = true;
            break;
        case QEvent::FocusOut:
            inputFocused_ = false;
            // Typing is over, so the countdown starts even if the mouse has already left.
            StartAutoHide();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- actions ----------------------------------------------------------------

void VideoControl::SendInput()
{
    const QString text = fullInputEdit_->text();
    // Only an empty string is dropped; text made only of spaces is still sent.
    if (!text.isEmpty())
        Invoke("RecvFullChatMsg", Q_ARG(QString, text));
}

void VideoControl::on_audioBtn_clicked()
{
    Invoke("on_audioBtn_clicked");
}

void VideoControl::on_audioBtn2_clicked()
{
    // The second microphone button does what the first does.
    Invoke("on_audioBtn_clicked");
}

void VideoControl::on_volumeBtn_clicked()
{
    Invoke("on_volumeBtn_clicked");
}

void VideoControl::on_controlVideoPlayBtn_clicked()
{
    Invoke("on_controlVideoPlayBtn_clicked");
}

void VideoControl::on_refreshVideoBtn_clicked()
{
    Invoke("on_refreshVideoBtn_clicked");
}

void VideoControl::on_tinyclassBtn_clicked()
{
    Invoke("on_tinyclassBtn_clicked");
}

void VideoControl::on_outFullBtn_clicked()
{
    // Asks the owner to leave full screen: false for off, FullScreen for the mode.
    Invoke("FullFuncByVideoControl", Q_ARG(bool, false), Q_ARG(mv::info::FullType, mv::info::FullType::FullScreen));
}

void VideoControl::on_fullSendBtn_clicked()
{
    SendInput();
}

void VideoControl::on_checkChatWidBtn_clicked()
{
    // Starts as true, so the first click hides the chat overlay.
    is_chat_show_ = !is_chat_show_;
    UpdateChatStatus();
}

void VideoControl::UpdateChatStatus()
{
    qDebug() << "UpdateChatStatus is_chat_show_: " << is_chat_show_;
    // The icon and the owner's overlay change together, so the button always matches what the
    // owner was last told.
    checkChatWidBtn_->setIcon(Slice(is_chat_show_ ? "fullChatOnBtn.png" : "fullChatOffBtn.png"));
    Invoke("CheckFullChatWidStatus", Q_ARG(bool, is_chat_show_));
}

void VideoControl::SetFullMode(bool full)
{
    // Leaving does not touch is_chat_show_, which is how the next entry brings back the student's
    // last choice.
    if (full)
        UpdateChatStatus();
    else
        Invoke("CheckFullChatWidStatus", Q_ARG(bool, false));
}

// --- looks ------------------------------------------------------------------

void VideoControl::SetKind(int kind)
{
    // Hidden before the switch in every case, so no kind shows audioWid_ or audioBtn2_; only
    // SetVolumeEnabled brings audioBtn2_ back.
    audioWid_->hide();
    audioBtn2_->hide();
    const auto apply = [](std::initializer_list<QWidget*> shown, std::initializer_list<QWidget*> hidden) {
        for (QWidget* widget : shown)
            widget->show();
        for (QWidget* widget : hidden)
            widget->hide();
    };
    switch (kind) {
    // Kind 1 never shows or hides liveWid_ itself, only its camera, raise-hand and audio parts, so
    // liveWid_ stays as the last kind left it.
    case 1:
        apply({fullInputEditWid_, spacerItemWid_},
              {timeWid_, videoProgressBar_, spacerItemWid_2_, spacerItemWid_3_, tinyclassBtn_, cameraBtn_, audioWid_});
        break;
    case 3:
        apply({fullInputEditWid_, spacerItemWid_2_, tinyclassBtn_, liveWid_},
              {timeWid_, spacerItemWid_, videoProgressBar_, spacerItemWid_3_, cameraBtn_, audioWid_, audioBtn2_});
        break;
    case 2:
    // Kinds 2 and 4 hide all of liveWid_ and show the times and the progress bar for seeking.
    case 4:
        apply({timeWid_, spacerItemWid_, videoProgressBar_},
              {fullInputEditWid_, spacerItemWid_2_, spacerItemWid_3_, liveWid_});
        break;
    default:
        break;
    }
}

void VideoControl::SetPlaying(bool playing)
{
    PlaybackLook::Draw(controlVideoPlayBtn_, playing);
}

void VideoControl::SetVolumeEnabled(bool enabled)
{
    volumeBtn_->setEnabled(enabled);
    // The icon goes back to the unmuted speaker even at volume 0; PlayerVolume::SetSpeakerEnabled
    // then calls UpdateVolumeIcon to correct it.
    volumeBtn_->setIcon(Slice(enabled ? "sourd_off.png" : "sourd_off2.png"));
    audioBtn2_->setVisible(!enabled);
}

void VideoControl::UpdateVolumeIcon(const int& volume)
{
    volumeBtn_->setIcon(Slice(volume == 0 ? "sound_mute.png" : "sourd_off.png"));
}

void VideoControl::SetTinyclassState(int state)
{
    tinyclassBtn_->SetState(state);
    // Schedules a repaint so the new state is drawn.
    tinyclassBtn_->update();
}

void VideoControl::SetCurrentTime(const QString& text)
{
    currentTimeLab_->setText(text);
}

void VideoControl::SetTotalTime(const QString& text)
{
    totalTimeLab_->setText(text);
}

void VideoControl::SetProgress(const int& value)
{
    // progress_ keeps the value as given, for Progress(). setValue does not emit sliderPressed or
    // sliderMoved, so drawing the time here never sends a seek back to the owner.
    progress_ = value;
    videoProgressBar_->SetValue(value);
}

void VideoControl::SetProgressRange(const int& maximum)
{
    // The minimum is 1, so the slider clamps a value of 0 to 1 while progress_ still reads 0.
    videoProgressBar_->SetRange(1, maximum);
}

void VideoControl::SetAudioLevel(const int& value)
{
    audioProgressBar_->setValue(value);
}

void VideoControl::ShowReplyList(bool show)
{
    replyListWid_->setVisible(show);
}

void VideoControl::ClearInput()
{
    fullInputEdit_->clear();
}
