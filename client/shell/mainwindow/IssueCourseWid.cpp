/*
 * Shows one term: its name, its lesson count and one ScheduleCourseWid row per lesson, of which
 * only the first two stay visible until the term is expanded. BuildForm creates the widgets and
 * wires the two toggle buttons by object name; the constructor then fills them and sorts the rows
 * into rows_ and extraRows_. ApplyExpanded applies expanded_ to extraRows_ and to the toggle's
 * text and icon. SetExpanded sets the state without telling the main window, while Toggle, reached
 * from either button, also updates the main window's set of expanded term ids.
 */
#include "IssueCourseWid.h"

#include "Classvue.h"
#include "OutsideText.h"
#include "ScheduleCourseWid.h"
#include "ShellFormat.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

IssueCourseWid::IssueCourseWid(const std::vector<ScheduleInfo>& lessons, int issueId, const QString& issueName,
                               bool multiIssue, bool privateClass, QWidget* parent)
    : QWidget(parent),
      lessons_(lessons),
      issueId_(issueId)
{
    Q_UNUSED(multiIssue);
    BuildForm();
    setAttribute(Qt::WA_DeleteOnClose);

    // The count is the number of lessons given, whatever their status.
    schedulenumLab_->setText(QString::number(lessons_.size()));
    // For a private class the caption under the count is replaced; otherwise it keeps the text set
    // in BuildForm.
    if (privateClass)
        issueLab_->setText(QStringLiteral("已约"));

    const QString shownIssueName = ShownOutsideText(issueName);
    // A name that ShownOutsideText turns empty hides its label instead of leaving a blank row.
    if (shownIssueName.isEmpty())
        issuenameLab_->hide();
    else
        issuenameLab_->setText(CutText(shownIssueName, 20));

    // With two or fewer lessons nothing is folded away, so the toggle is hidden.
    if (lessons_.size() <= 2)
        moreBtnWid_->hide();

    for (const ScheduleInfo& lesson : lessons_) {
        auto* row = new ScheduleCourseWid(lesson, scheduleList_);
        scheduleList_->layout()->addWidget(row);
        // rows_ is checked before the append, so rows from index 2 on are hidden: five lessons
        // give two visible rows and three in extraRows_.
        if (rows_.size() >= 2) {
            row->hide();
            extraRows_.append(row);
        }
        rows_.append(row);
    }
}

void IssueCourseWid::BuildForm()
{
    setObjectName(QStringLiteral("IssueCourseWid"));
    resize(633, 145);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#IssueCourseWid{background:white;}"));

    // The name spans row 0, columns 0 and 1; the count column sits at row 1, column 0; the lesson
    // content starts at row 1, column 2 and spans two rows.
    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(19);
    grid->setContentsMargins(0, 0, 0, 0);

    issuenameLab_ = new QLabel(this);
    issuenameLab_->setObjectName(QStringLiteral("issuenameLab"));
    issuenameLab_->setTextFormat(Qt::PlainText);
    issuenameLab_->setStyleSheet(QStringLiteral("font-size:13px;color:rgba(51,51,51,1);"));
    grid->addWidget(issuenameLab_, 0, 0, 1, 2);

    auto* countColumn = new QVBoxLayout;
    schedulenumLab_ = new QLabel(this);
    schedulenumLab_->setObjectName(QStringLiteral("schedulenumLab"));
    schedulenumLab_->setStyleSheet(QStringLiteral("font-size:40px;font-weight:bold;color:rgba(51,51,51,1);"));
    issueLab_ = new QLabel(QStringLiteral("章节数"), this);
    issueLab_->setObjectName(QStringLiteral("issueLab"));
    issueLab_->setStyleSheet(QStringLiteral("font-size:12px;"));
    countColumn->addWidget(schedulenumLab_);
    countColumn->addWidget(issueLab_);
    countColumn->addStretch();
    grid->addLayout(countColumn, 1, 0);

    auto* contentWid = new QWidget(this);
    contentWid->setObjectName(QStringLiteral("contentWid"));
    auto* content = new QVBoxLayout(contentWid);
    content->setSpacing(27);
    content->setContentsMargins(0, 0, 0, 30);

    scheduleList_ = new QWidget(contentWid);
    scheduleList_->setObjectName(QStringLiteral("scheduleList"));
    scheduleList_->setMinimumWidth(555);
    auto* rowsLayout = new QVBoxLayout(scheduleList_);
    rowsLayout->setSpacing(18);
    rowsLayout->setContentsMargins(0, 0, 0, 0);

    moreBtnWid_ = new QWidget(contentWid);
    moreBtnWid_->setObjectName(QStringLiteral("moreBtnWid"));
    auto* moreRow = new QHBoxLayout(moreBtnWid_);
    moreRow->setContentsMargins(0, 0, 0, 0);
    const QString toggleStyle =
        QStringLiteral("QPushButton{border:none;background:transparent;font-family:\"微软雅黑\";font-size:12px;"
                       "font-weight:bold;color:rgba(29, 169, 162, 1);}");
    moreBtn_ = new QPushButton(QStringLiteral("查看更多"), moreBtnWid_);
    moreBtn_->setObjectName(QStringLiteral("moreBtn"));
    moreBtn_->setFlat(true);
    moreBtn_->setStyleSheet(toggleStyle);
    moreBtn_->setCursor(Qt::PointingHandCursor);
    moreImgBtn_ = new QPushButton(moreBtnWid_);
    moreImgBtn_->setObjectName(QStringLiteral("moreImgBtn"));
    moreImgBtn_->setFlat(true);
    moreImgBtn_->setStyleSheet(toggleStyle);
    moreImgBtn_->setIcon(QIcon(QStringLiteral(":/Classvue/Resources/slices/more_course.png")));
    moreImgBtn_->setCursor(Qt::PointingHandCursor);
    moreRow->addWidget(moreBtn_);
    moreRow->addWidget(moreImgBtn_);
    moreRow->addSpacerItem(new QSpacerItem(484, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    content->addWidget(scheduleList_);
    content->addWidget(moreBtnWid_);
    grid->addWidget(contentWid, 1, 2, 2, 1);

    // Binds on_moreBtn_clicked and on_moreImgBtn_clicked to the buttons named moreBtn and
    // moreImgBtn; renaming either object breaks the toggle.
    QMetaObject::connectSlotsByName(this);
}

void IssueCourseWid::ApplyExpanded()
{
    for (ScheduleCourseWid* row : qAsConst(extraRows_))
        row->setVisible(expanded_);
    moreBtn_->setText(expanded_ ? QStringLiteral("收起更多") : QStringLiteral("查看更多"));
    moreImgBtn_->setIcon(QIcon(expanded_ ? QStringLiteral(":/Classvue/Resources/slices/less_course.png")
                                         : QStringLiteral(":/Classvue/Resources/slices/more_course.png")));
}

void IssueCourseWid::SetExpanded(bool expanded)
{
    expanded_ = expanded;
    ApplyExpanded();
}

// The set is updated only when MainWindowInstance returns a window; without one the fold still
// changes but is not remembered for the next rebuild.
void IssueCourseWid::Toggle()
{
    expanded_ = !expanded_;
    ApplyExpanded();
    if (Classvue* main = MainWindowInstance()) {
        if (expanded_)
            main->InsertExpandedIssue(issueId_);
        else
            main->EraseExpandedIssue(issueId_);
    }
}

void IssueCourseWid::on_moreBtn_clicked()
{
    Toggle();
}

void IssueCourseWid::on_moreImgBtn_clicked()
{
    Toggle();
}
