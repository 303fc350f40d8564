/*
 * Builds the update prompt: a grey title bar, and below it the logo, the new-version line, a red
 * advice line and two buttons. The buttons end exec() with 1 for later and 0 for update. reject is
 * overridden to 1 so that Escape or closing the window can never be taken as consent. Callers set
 * the version text, and optionally the download form, before calling exec().
 */
#include "UpdaterDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

const char kUpdaterStyle[] =
    "QWidget#backWid{background-color:white;}"
    "QWidget#topWid{background-color:rgba(241,241,241,1);}"
    "QLabel#label{font-size:12px;color:rgba(51,51,51,1);}"
    "QLabel#label_2{font-size:20px;font-family:\"微软雅黑\";}"
    "QLabel#label_3{font-size:12px;color:#FF3535;}"
    "QPushButton#pushButton{background-color:rgba(239,239,239,1);border:1px solid rgba(227,227,227,1);"
    "border-radius:2px;font-size:13px;color:rgba(102,102,102,1);padding:6px 28px;}"
    "QPushButton#pushButton_2{background-color:rgba(0,162,154,1);border-radius:3px;font-size:13px;"
    "color:white;padding:6px 28px;}";

}  // namespace

UpdaterDlg::UpdaterDlg(QWidget* parent) : QDialog(parent)
{
    SetupForm();
    // The frameless flag is added after the form is built. It keeps whatever flags the QDialog
    // constructor already set.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    // The values are the dialog's public contract: StartUp treats 0 as consent to update and any
    // other value as postponing.
    connect(laterBtn_, &QPushButton::clicked, this, [this] { done(1); });
    connect(updateBtn_, &QPushButton::clicked, this, [this] { done(0); });
}

void UpdaterDlg::SetupForm()
{
    setObjectName(QStringLiteral("UpdaterDlg"));
    resize(460, 360);
    setMinimumSize(460, 360);
    setStyleSheet(QString::fromUtf8(kUpdaterStyle));

    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* backWid = new QWidget(this);
    backWid->setObjectName(QStringLiteral("backWid"));
    backWid->setAttribute(Qt::WA_StyledBackground);
    outer->addWidget(backWid);

    auto* backLayout = new QVBoxLayout(backWid);
    backLayout->setSpacing(0);
    backLayout->setContentsMargins(0, 0, 0, 0);

    auto* topWid = new QWidget(backWid);
    topWid->setObjectName(QStringLiteral("topWid"));
    topWid->setAttribute(Qt::WA_StyledBackground);
    // The 32 px title bar plus the 328 px body below it make up the 360 px minimum height of the
    // dialog.
    topWid->setMinimumHeight(32);
    auto* topLayout = new QHBoxLayout(topWid);
    topLayout->setContentsMargins(14, 7, 0, 9);
    auto* title = new QLabel(QStringLiteral("版本更新"), topWid);
    title->setObjectName(QStringLiteral("label"));
    topLayout->addWidget(title);
    topLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    backLayout->addWidget(topWid);

    auto* hintWid = new QWidget(backWid);
    hintWid->setObjectName(QStringLiteral("hintWid"));
    hintWid->setMinimumHeight(328);
    auto* grid = new QGridLayout(hintWid);
    grid->setVerticalSpacing(10);

    auto* logoRow = new QHBoxLayout();
    // A 190 px margin on each side of the 80 px logo adds up to exactly the 460 px dialog width,
    // which centres the logo.
    logoRow->setContentsMargins(190, 53, 190, 22);
    auto* logo = new QLabel(hintWid);
    logo->setObjectName(QStringLiteral("label_4"));
    logo->setMinimumSize(80, 80);
    logo->setPixmap(QPixmap(QStringLiteral(":/Configure/Resources/Configure/logo_icon.png")));
    logo->setScaledContents(true);
    logoRow->addWidget(logo);
    grid->addLayout(logoRow, 0, 0);

    versionLab_ = new QLabel(hintWid);
    versionLab_->setObjectName(QStringLiteral("label_2"));
    versionLab_->setAlignment(Qt::AlignCenter);
    // Plain text, so the version received from the service is shown literally.
    versionLab_->setTextFormat(Qt::PlainText);
    grid->addWidget(versionLab_, 1, 0);

    auto* advice = new QLabel(QStringLiteral("建议您马上更新，否则可能存在兼容性问题"), hintWid);
    advice->setObjectName(QStringLiteral("label_3"));
    advice->setAlignment(Qt::AlignCenter);
    grid->addWidget(advice, 2, 0);

    // The expanding spacer in row 3 takes all spare height and keeps the button row at the bottom.
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 3, 0);

    auto* buttonRow = new QHBoxLayout();
    buttonRow->setSpacing(20);
    buttonRow->setContentsMargins(0, 20, 0, 18);
    buttonRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    laterBtn_ = new QPushButton(QStringLiteral("暂不更新"), hintWid);
    laterBtn_->setObjectName(QStringLiteral("pushButton"));
    laterBtn_->setFlat(true);
    buttonRow->addWidget(laterBtn_);
    updateBtn_ = new QPushButton(QStringLiteral("立即更新"), hintWid);
    updateBtn_->setObjectName(QStringLiteral("pushButton_2"));
    updateBtn_->setFlat(true);
    // Only the update button expands. The two outer spacers share the remaining width with it, so
    // the pair stays centred.
    updateBtn_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    buttonRow->addWidget(updateBtn_);
    buttonRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    grid->addLayout(buttonRow, 4, 0);

    backLayout->addWidget(hintWid);
}

void UpdaterDlg::SetNewVersion(const QString& version)
{
    // %1 is replaced by the version as given. For example, "1.0.5" yields "Marovi学生版已经更新版本至1.0.5".
    versionLab_->setText(QStringLiteral("Marovi学生版已经更新版本至%1").arg(version));
}

void UpdaterDlg::SetWebDownload()
{
    // Only the label changes. The click still ends exec() with 0, and the caller decides that 0
    // means opening the download page.
    updateBtn_->setText(QStringLiteral("去官网下载"));
}

void UpdaterDlg::reject()
{
    // Returning 1 here, instead of QDialog's usual 0 for rejection, prevents Escape or a window
    // close from producing 0, the value that means update.
    done(1);
}
