/*
 * Builds the notice, a logo and a plain-text label on white, and a hide timer owned by the widget.
 * The setVisible override restarts the timer on every show. On timeout the widget hides and the
 * timer stops, so it fires once per show. The destructor stops the timer before the widget goes
 * away.
 */
#include "TinyclassHintDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QTimer>

namespace {

constexpr int kShownForMs = 2000;

const char kStyleSheet[] = "#backWid{background-color:white;}"
                           "#hintMsgLab{font-size:13px;font-family:\"微软雅黑\";color:rgba(102,102,102,1);}";

}  // namespace

TinyclassHintDlg::TinyclassHintDlg(QWidget* parent) : QWidget(parent)
{
    BuildForm();
    // The timer is created after BuildForm, and setVisible checks it, so a visibility change
    // before this point cannot touch a null timer.
    hideTimer_ = new QTimer(this);
    connect(hideTimer_.data(), &QTimer::timeout, this, [this] {
        hide();
        // A QTimer repeats by default; stopping it keeps it from firing again every two seconds
        // while the notice is hidden.
        hideTimer_->stop();
    });
}

TinyclassHintDlg::~TinyclassHintDlg()
{
    // Nothing may fire into the widget once it is going.
    if (hideTimer_)
        hideTimer_->stop();
}

void TinyclassHintDlg::BuildForm()
{
    setObjectName(QStringLiteral("TinyclassHintDlg"));
    resize(200, 46);
    setMinimumSize(200, 46);
    setStyleSheet(QString::fromUtf8(kStyleSheet));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* backWid = new QWidget(this);
    backWid->setObjectName(QStringLiteral("backWid"));
    backWid->setAttribute(Qt::WA_StyledBackground);
    outer->addWidget(backWid);
    auto* row = new QHBoxLayout(backWid);
    row->setSpacing(6);
    auto* logo = new QLabel(backWid);
    logo->setObjectName(QStringLiteral("Logo"));
    logo->setMaximumSize(26, 26);
    logo->setScaledContents(true);
    logo->setPixmap(QPixmap(QStringLiteral(":/Classvue/Resources/slices/tinyclass_logo.png")));
    row->addWidget(logo);
    hintMsgLab_ = new QLabel(QStringLiteral("老师关闭了小班课"), backWid);
    hintMsgLab_->setObjectName(QStringLiteral("hintMsgLab"));
    // Plain text keeps text coming from outside from being rendered as rich text.
    hintMsgLab_->setTextFormat(Qt::PlainText);
    row->addWidget(hintMsgLab_);
}

void TinyclassHintDlg::SetHintMsg(const QString& text)
{
    hintMsgLab_->setText(text);
}

// show() of a widget already on screen raises no show event, so the timer is
// restarted here, where every show() passes.
void TinyclassHintDlg::setVisible(bool visible)
{
    // start() on a running timer restarts it, so a repeated show extends the time. Shown at 0 s
    // and again at 1.5 s, the notice hides at 3.5 s.
    QWidget::setVisible(visible);
    if (visible && hideTimer_)
        hideTimer_->start(kShownForMs);
}
