/*
 * Builds a reminder dialog and sets its default texts. connectSlotsByName() wires the on_*_clicked
 * slots, and countDownTimer_ drives OnCountDownTick(). Both the confirm button and the end of the
 * count-down go through EndWithGetout(), which emits EmitGetout and then ends with 1 if the dialog
 * still exists. Cancel ends with −1.
 */
#include "TipDlg.h"

#include <QColor>
#include <QGridLayout>
#include <QLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QTimer>

namespace {

// The rules are keyed by the object names set in BuildForm(), so renaming a widget drops its look.
const char kStyleSheet[] =
    "#backWid{background-color:#ffffff;}"
    "QLabel{font-family:\"微软雅黑\";color:#333333;}"
    "#tipTitleLab{font-weight:bold;}"
    "QPushButton{font-family:\"微软雅黑\";}"
    "#confirmBtn{min-width:75px;max-width:75px;min-height:24px;max-height:24px;"
    "background-color:rgba(243,151,0,1);border-radius:2px;color:white;border:none;}"
    "#cancelBtn{min-width:75px;max-width:75px;min-height:24px;max-height:24px;"
    "border-radius:2px;border:1px solid rgba(243,152,2,1);font-size:12px;color:rgba(243,152,2,1);"
    "background:transparent;}";

}  // namespace

TipDlg::TipDlg(QWidget* parent) : FramelessDialog(parent)
{
    BuildForm();

    countDownTimer_ = new QTimer(this);
    connect(countDownTimer_.data(), &QTimer::timeout, this, &TipDlg::OnCountDownTick);

    SetSoftShadow(20.0, 0.0, QColor(0, 0, 0, 79));
    SetDrag(DragButtons::Left, DragButtons::Any);
}

TipDlg::~TipDlg()
{
    if (countDownTimer_)
        countDownTimer_->stop();
}

void TipDlg::BuildForm()
{
    setObjectName(QStringLiteral("TipDlg"));
    resize(448, 190);
    setWindowTitle(QStringLiteral("提醒"));
    setWindowIcon(QIcon(QStringLiteral(":/education/Resources/education/student_ico.ico")));
    setStyleSheet(QString::fromUtf8(kStyleSheet));

    QWidget* backWid = AddBackWidget(QMargins(5, 5, 5, 5));
    layout()->setSpacing(0);
    backWid->setMinimumSize(438, 180);
    auto* backGrid = new QGridLayout(backWid);
    backGrid->setSpacing(6);
    backGrid->setContentsMargins(20, 21, 20, 15);

    auto* inner = new QGridLayout();
    inner->setSpacing(6);
    inner->setContentsMargins(-1, -1, -1, 0);
    tipLogo_ = new QLabel(backWid);
    tipLogo_->setObjectName(QStringLiteral("tipLogo"));
    tipLogo_->setPixmap(QPixmap(QStringLiteral(":/kro/Resources/kro/warning.png")));
    tipLogo_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    inner->addWidget(tipLogo_, 0, 0);
    tipTitleLab_ = new QLabel(backWid);
    tipTitleLab_->setObjectName(QStringLiteral("tipTitleLab"));
    tipTitleLab_->setWordWrap(true);
    // Plain-text format shows any markup in a title literally.
    tipTitleLab_->setTextFormat(Qt::PlainText);
    tipTitleLab_->setText(QStringLiteral("老师不在教室"));
    inner->addWidget(tipTitleLab_, 0, 1, 1, 2);
    tipTextLab_ = new QLabel(backWid);
    tipTextLab_->setObjectName(QStringLiteral("tipTextLab"));
    tipTextLab_->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
    tipTextLab_->setTextFormat(Qt::PlainText);
    tipTextLab_->setText(QStringLiteral("老师暂时不在，试试重新进入或稍后再次尝试"));
    inner->addWidget(tipTextLab_, 1, 1, 1, 2);
    backGrid->addLayout(inner, 0, 0);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(10);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    confirmBtn_ = new QPushButton(backWid);
    confirmBtn_->setObjectName(QStringLiteral("confirmBtn"));
    confirmBtn_->setFlat(true);
    confirmBtn_->setText(QStringLiteral("重新进入"));
    buttons->addWidget(confirmBtn_);
    cancelBtn_ = new QPushButton(backWid);
    cancelBtn_->setObjectName(QStringLiteral("cancelBtn"));
    cancelBtn_->setFlat(true);
    cancelBtn_->setText(QStringLiteral("稍后尝试"));
    buttons->addWidget(cancelBtn_);
    backGrid->addLayout(buttons, 1, 0);

    // Matches on_confirmBtn_clicked and on_cancelBtn_clicked to the children named "confirmBtn"
    // and "cancelBtn". It must run after those children exist and are named.
    QMetaObject::connectSlotsByName(this);
}

void TipDlg::SetTipText(const QString& title, const QString& text)
{
    tipTitleLab_->setText(title);
    tipTextLab_->setText(text);
}

void TipDlg::SetButtons(const QString& confirmText, const QString& cancelText, bool showConfirm, bool showCancel)
{
    if (!confirmText.isEmpty())
        confirmBtn_->setText(confirmText);
    if (!cancelText.isEmpty())
        cancelBtn_->setText(cancelText);
    confirmBtn_->setVisible(showConfirm);
    cancelBtn_->setVisible(showCancel);
}

void TipDlg::StartCountDown(int seconds)
{
    count_ = seconds;
    // Starting an active timer restarts it, so a second call begins the count again from the new
    // value.
    countDownTimer_->start(1000);
}

void TipDlg::MoveToBottomRight()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // Example: a 1920×1040 available area and a 448×190 dialog give (1472, 840).
    move(area.width() - width(), area.height() - height() - 10);
}

void TipDlg::OnCountDownTick()
{
    // Example: StartCountDown(5) shows "4s", "3s", "2s", "1s", "0s" and ends on the fifth tick.
    // StartCountDown(0) shows nothing and ends after one second.
    --count_;
    if (count_ >= 0)
        confirmBtn_->setText(QStringLiteral("%1s后关闭").arg(count_));
    if (count_ > 0)
        return;
    countDownTimer_->stop();
    EndWithGetout();
}

void TipDlg::on_confirmBtn_clicked()
{
    // The timer stops first so no later tick emits EmitGetout a second time.
    countDownTimer_->stop();
    EndWithGetout();
}

void TipDlg::EndWithGetout()
{
    // A receiver may destroy the dialog (the classroom window closing itself).
    const QPointer<TipDlg> self(this);
    emit EmitGetout();
    if (self)
        done(1);
}

void TipDlg::on_cancelBtn_clicked()
{
    // −1 keeps cancel apart from the 0 that a plain reject gives.
    done(-1);
}
