/*
 * Builds one online-list row: a plain-text name label, a teacher badge and a stretching spacer
 * that keeps both at the left. SetInfo shows the name through ShownMemberName and keeps the
 * account, which the list later matches on when a member leaves. It shows the badge only when that
 * account equals the teacher's account.
 */
#include "OnLine.h"

#include "OutsideText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QSpacerItem>

OnLine::OnLine(QWidget* parent) : QWidget(parent)
{
    BuildForm();
}

void OnLine::BuildForm()
{
    setObjectName(QStringLiteral("OnLine"));
    resize(400, 41);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#OnLine{background-color:white;}"
                                 "#userName{font-size:13px;color:rgba(51,51,51,1);}"));
    auto* row = new QHBoxLayout(this);
    row->setSpacing(6);
    userName_ = new QLabel(this);
    userName_->setObjectName(QStringLiteral("userName"));
    // Plain text, so markup in a nickname is shown as typed rather than rendered.
    userName_->setTextFormat(Qt::PlainText);
    row->addWidget(userName_);
    logo_ = new QLabel(this);
    logo_->setObjectName(QStringLiteral("logo"));
    logo_->setMaximumSize(26, 16);
    logo_->setScaledContents(true);
    logo_->setPixmap(QPixmap(QStringLiteral(":/Classvue/Resources/slices/teacher_id.png")));
    row->addWidget(logo_);
    // The expanding spacer takes all spare width, so the badge sits right after the name instead
    // of at the far edge.
    row->addItem(new QSpacerItem(347, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
}

void OnLine::SetInfo(const std::string& name, const std::string& account, const std::string& teacherAccount)
{
    userName_->setText(ShownMemberName(QString::fromStdString(name)));
    account_ = account;
    logo_->setVisible(account == teacherAccount);
}
