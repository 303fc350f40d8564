/*
 * Builds the full-screen control: a styled back widget holding the full-screen button, a hidden
 * divider, a hidden full-window button and a spacer. Hover changes the back widget's colour by
 * replacing its style sheet. Two flags hold the states and are kept exclusive: turning one on, by
 * a click or by SetFullState, turns the other off and resets its icon. Clicks reach the slots
 * through the object names and emit FullScreen with the new flag and its type; SetFullState
 * changes the same flags and icons without emitting.
 */
#include "FullScreenWid.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>
#include <QSpacerItem>

namespace {

const QString kSlices = QStringLiteral(":/Classvue/Resources/slices/");
constexpr int kWidth = 35;

QIcon Slice(const char* file)
{
    return QIcon(kSlices + QLatin1String(file));
}

}  // namespace

FullScreenWid::FullScreenWid(QWidget* parent) : QWidget(parent)
{
    // Registered before any queued connection carries FullType in the FullScreen signal.
    RegisterFullTypeMetaType();
    BuildForm();
    QMetaObject::connectSlotsByName(this);
}

void FullScreenWid::BuildForm()
{
    setObjectName(QStringLiteral("fullScreenWid"));
    auto* row = new QHBoxLayout(this);
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);

    backWid_ = new QWidget(this);
    backWid_->setObjectName(QStringLiteral("backWid"));
    backWid_->setAttribute(Qt::WA_StyledBackground);
    row->addWidget(backWid_);
    auto* inner = new QHBoxLayout(backWid_);
    inner->setSpacing(0);
    inner->setContentsMargins(0, 0, 0, 0);

    fullScreenBtn_ = new QPushButton(backWid_);
    fullScreenBtn_->setObjectName(QStringLiteral("full_screen_btn"));
    fullScreenBtn_->setFlat(true);
    fullScreenBtn_->setIcon(Slice("full_screen_off.png"));
    fullScreenBtn_->setIconSize(QSize(32, 32));
    inner->addWidget(fullScreenBtn_);

    line_ = new QFrame(backWid_);
    line_->setObjectName(QStringLiteral("line"));
    line_->setFixedWidth(1);
    line_->setStyleSheet(QStringLiteral("#line{border:1px solid rgba(83,83,83,1);}"));
    line_->hide();
    inner->addWidget(line_);

    fullWindowBtn_ = new QPushButton(backWid_);
    fullWindowBtn_->setObjectName(QStringLiteral("full_window_btn"));
    fullWindowBtn_->setFlat(true);
    fullWindowBtn_->setIcon(Slice("full_window_off.png"));
    fullWindowBtn_->setIconSize(QSize(32, 32));
    fullWindowBtn_->hide();
    inner->addWidget(fullWindowBtn_);
    inner->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));

    // Starts with the unhovered colour.
    SetBackground(false);
}

void FullScreenWid::SetBackground(bool hovered)
{
    backWid_->setStyleSheet(hovered ? QStringLiteral("#backWid{background-color:rgba(61,61,61,1);}")
                                    : QStringLiteral("#backWid{background-color:#2A2A2A;}"));
}

void FullScreenWid::ShowFullScreenIcon(bool on)
{
    fullScreenBtn_->setIcon(Slice(on ? "full_screen_on.png" : "full_screen_off.png"));
}

void FullScreenWid::ShowFullWindowIcon(bool on)
{
    if (on) {
        fullWindowBtn_->setIcon(Slice("full_window_on.png"));
        // The full-window "on" icon is drawn at 46 px and the "off" icon at 32 px.
        fullWindowBtn_->setIconSize(QSize(46, 46));
    } else {
        fullWindowBtn_->setIconSize(QSize(32, 32));
        fullWindowBtn_->setIcon(Slice("full_window_off.png"));
    }
}

void FullScreenWid::on_full_screen_btn_clicked()
{
    // Worked example: with fullWindow_ true, a click sets fullScreen_ true, clears fullWindow_,
    // fixes the width at 35 and emits (true, FullScreen).
    fullScreen_ = !fullScreen_;
    ShowFullScreenIcon(fullScreen_);
    if (fullWindow_) {
        fullWindow_ = false;
        ShowFullWindowIcon(false);
        setFixedWidth(kWidth);
    }
    emit FullScreen(fullScreen_, mv::info::FullType::FullScreen);
}

void FullScreenWid::on_full_window_btn_clicked()
{
    fullWindow_ = !fullWindow_;
    ShowFullWindowIcon(fullWindow_);
    setFixedWidth(kWidth);
    if (fullScreen_) {
        fullScreen_ = false;
        ShowFullScreenIcon(false);
    }
    // The new flag is emitted even when the click turned full window off.
    emit FullScreen(fullWindow_, mv::info::FullType::FullWindow);
}

void FullScreenWid::SetFullState(bool on, const mv::info::FullType& type)
{
    // Any type other than FullScreen is treated as full window.
    if (type != mv::info::FullType::FullScreen) {
        fullWindow_ = on;
        ShowFullWindowIcon(on);
        setFixedWidth(kWidth);
        if (on) {
            ShowFullScreenIcon(false);
            fullScreen_ = false;
        }
        return;
    }
    fullScreen_ = on;
    ShowFullScreenIcon(on);
    // Turning full screen off leaves the full-window state as it was.
    if (on) {
        ShowFullWindowIcon(false);
        fullWindow_ = false;
        setFixedWidth(kWidth);
    }
}

void FullScreenWid::enterEvent(QEvent* event)
{
    SetBackground(true);
    QWidget::enterEvent(event);
}

void FullScreenWid::leaveEvent(QEvent* event)
{
    SetBackground(false);
    QWidget::leaveEvent(event);
}
