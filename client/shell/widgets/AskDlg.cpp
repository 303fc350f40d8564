/*
 * A small frameless prompt with a centred title, a plain-text message, an optional countdown line
 * and a confirm button beside a hidden check box. The constructor builds the form, adds the soft
 * shadow and dragging, hides the check box and countdown, and prepares a one-second timer.
 * StartCountDown shows the countdown and starts the timer, whose ticks finally close the dialog.
 * Confirming ends exec() with 0. Widgets are wired to slots by object name, so the names set in
 * BuildForm must match the slot names.
 */
#include "AskDlg.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Each call makes a new spacer; the layout it is added to owns it.
QSpacerItem* ExpandingSpacer()
{
    return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

// Selectors go by object name, so #AskDlg and #backWid only take effect once BuildForm and
// AddBackWidget have set those names.
const char kStyleSheet[] = "#AskDlg{background-color:white;}"
                           "#backWid{background-color:white;}"
                           "QPushButton{border:none;}"
                           "#confirmBtn{background-color:rgba(243,151,0,1);border-radius:2px;"
                           "font:12px \"微软雅黑\";color:white;}"
                           "#title{font:16px \"微软雅黑\";color:rgba(51,51,51,1);}"
                           "#hintMsg{font:14px \"微软雅黑\";color:rgba(102,102,102,1);}"
                           "QCheckBox{font:bold 12px \"微软雅黑\";color:rgba(51,51,51,1);}";

}  // namespace

AskDlg::AskDlg(QWidget* parent) : FramelessDialog(parent)
{
    BuildForm();
    // Blur 10 and distance 3 make the effect's area 13 pixels larger on each side.
    SetSoftShadow(10.0, 3.0, QColor(0, 0, 0, 80));
    // Only the left button starts a drag, but any button ends it.
    SetDrag(DragButtons::Left, DragButtons::Any);

    // Replaces the label that BuildForm gave the button.
    confirmBtn_->setText(QStringLiteral("确定"));
    setWindowTitle(QStringLiteral("提示"));
    noReminder_->hide();
    countDownLab_->hide();

    countDownTimer_ = new QTimer(this);
    connect(countDownTimer_.data(), &QTimer::timeout, this, &AskDlg::OnCountDownTick);
    // Matches the "3s" that StartCountDown shows before the first tick.
    countDown_ = 3;
}

void AskDlg::BuildForm()
{
    setObjectName(QStringLiteral("AskDlg"));
    resize(361, 186);
    setWindowIcon(QIcon(QStringLiteral(":/Classvue/icon/icon.ico")));
    setStyleSheet(QString::fromUtf8(kStyleSheet));

    // The 9-pixel margins leave a see-through border around the white panel, where the shadow is
    // painted.
    QWidget* backWid = AddBackWidget(QMargins(9, 9, 9, 9));
    backWid->setMinimumHeight(30);
    auto* verticalLayout_2 = new QVBoxLayout(backWid);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);

    auto* horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(6);
    horizontalLayout->setContentsMargins(0, 12, 0, 0);
    title_ = new QLabel(backWid);
    title_->setObjectName(QStringLiteral("title"));
    title_->setText(QStringLiteral("温馨提醒"));
    horizontalLayout->addItem(ExpandingSpacer());
    horizontalLayout->addWidget(title_);
    horizontalLayout->addItem(ExpandingSpacer());
    verticalLayout_2->addLayout(horizontalLayout);

    horizontalLayout_2_ = new QHBoxLayout();
    horizontalLayout_2_->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2_->setSpacing(6);
    // StartCountDown removes this 24-pixel gap when it shows the countdown line below.
    horizontalLayout_2_->setContentsMargins(0, 0, 0, 24);
    hintMsg_ = new QLabel(backWid);
    hintMsg_->setObjectName(QStringLiteral("hintMsg"));
    hintMsg_->setMinimumWidth(268);
    hintMsg_->setAlignment(Qt::AlignCenter);
    hintMsg_->setWordWrap(true);
    // Plain text, so a message is never read as rich-text markup.
    hintMsg_->setTextFormat(Qt::PlainText);
    horizontalLayout_2_->addItem(ExpandingSpacer());
    horizontalLayout_2_->addWidget(hintMsg_);
    horizontalLayout_2_->addItem(ExpandingSpacer());
    verticalLayout_2->addLayout(horizontalLayout_2_);

    countDownLab_ = new QLabel(backWid);
    countDownLab_->setObjectName(QStringLiteral("countDownLab"));
    countDownLab_->setMaximumHeight(20);
    countDownLab_->setStyleSheet(QStringLiteral("color:red;"));
    countDownLab_->setAlignment(Qt::AlignCenter);
    countDownLab_->setText(QStringLiteral("3S"));
    verticalLayout_2->addWidget(countDownLab_);

    auto* horizontalLayout_5 = new QHBoxLayout();
    horizontalLayout_5->setObjectName(QStringLiteral("horizontalLayout_5"));
    horizontalLayout_5->setSpacing(10);
    horizontalLayout_5->setContentsMargins(14, 0, 14, 14);
    confirmBtn_ = new QPushButton(backWid);
    confirmBtn_->setObjectName(QStringLiteral("confirmBtn"));
    confirmBtn_->setMinimumSize(75, 24);
    confirmBtn_->setFlat(true);
    confirmBtn_->setText(QStringLiteral("确认"));
    noReminder_ = new QCheckBox(backWid);
    noReminder_->setObjectName(QStringLiteral("NoReminder"));
    noReminder_->setText(QStringLiteral("不再提醒"));
    noReminder_->setCheckable(true);
    noReminder_->setChecked(false);
    horizontalLayout_5->addItem(ExpandingSpacer());
    horizontalLayout_5->addWidget(confirmBtn_);
    horizontalLayout_5->addWidget(noReminder_);
    horizontalLayout_5->addItem(ExpandingSpacer());
    verticalLayout_2->addLayout(horizontalLayout_5);

    // Must stay last: it connects on_confirmBtn_clicked to the clicked signal of the child named
    // confirmBtn, which has to exist under that name by now.
    QMetaObject::connectSlotsByName(this);
}

void AskDlg::SetHintMsg(const QString& text)
{
    hintMsg_->setText(text);
}

void AskDlg::StartCountDown()
{
    // Fires every 1000 ms until OnCountDownTick stops it.
    countDownTimer_->start(1000);
    horizontalLayout_2_->setContentsMargins(0, 0, 0, 0);
    countDownLab_->setText(QStringLiteral("3s"));
    countDownLab_->show();
}

void AskDlg::OnCountDownTick()
{
    // Ticks at 1, 2, 3 and 4 seconds show 2s, 1s, 0s and -1s. The fourth tick, at -1, stops the
    // timer and closes the dialog.
    --countDown_;
    countDownLab_->setText(QStringLiteral("%1s").arg(countDown_));
    if (countDown_ < 0) {
        // A closed dialog without delete-on-close must not keep closing itself.
        countDownTimer_->stop();
        close();
    }
}

void AskDlg::on_confirmBtn_clicked()
{
    // exec() returns 0 for a confirm.
    done(0);
}
