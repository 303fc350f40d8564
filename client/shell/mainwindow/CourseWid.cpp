/*
 * Builds one course card: a fixed-size cover label on the left and, on the right, the title above
 * a vertical list of IssueCourseWid terms. The constructor first calls BuildForm, which creates
 * every label and the issue list's layout. It then takes the title and cover from the first record
 * and adds one term per record. CoverLoader fetches the cover asynchronously, and its Loaded
 * signal replaces the default picture through SetCourseImg. Each term's expanded state is restored
 * from the caller's id set only when restore is true.
 */
#include "CourseWid.h"

#include "CoverLoader.h"
#include "IssueCourseWid.h"
#include "OutsideText.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cstdlib>

// multiIssue_ is true for zero records as well as for several, since it only tests for exactly
// one.
CourseWid::CourseWid(bool restore, const std::set<int>& expandedIssues, const std::vector<CourseInfo>& records,
                     QWidget* parent)
    : QWidget(parent),
      records_(records),
      multiIssue_(records.size() != 1),
      cover_(new CoverLoader(this))
{
    BuildForm();
    setAttribute(Qt::WA_DeleteOnClose);
    // With no records the card keeps the default cover and an empty title, and no download is
    // started.
    if (records_.empty())
        return;

    courseTitleLab_->setText(ShownOutsideText(QString::fromStdString(records_.front().course_name)));
    coverUrl_ = QString::fromStdString(records_.front().course_img);
    // Connected before Load, so even the empty picture that Load queues for a non-web URL reaches
    // SetCourseImg.
    connect(cover_, &CoverLoader::Loaded, this, &CourseWid::SetCourseImg);
    cover_->Load(coverUrl_);

    for (size_t i = 0; i < records_.size(); ++i) {
        const CourseInfo& record = records_[i];
        // atoi yields 0 for an id that is not a number, so all such terms match id 0 in
        // expandedIssues.
        const int issueId = std::atoi(record.issue_id.c_str());
        auto* issue = new IssueCourseWid(record.lessons, issueId, QString::fromStdString(record.issue), multiIssue_,
                                         record.isPrivateClass, issueList_);
        if (restore && expandedIssues.count(issueId))
            issue->SetExpanded(true);
        issueList_->layout()->addWidget(issue);
        issues_.append(issue);
        // Rules go only between neighbouring terms: three records give three terms and two rules.
        if (records_.size() > 1 && i + 1 < records_.size()) {
            auto* rule = new QFrame(issueList_);
            rule->setFixedHeight(1);
            rule->setStyleSheet(QStringLiteral("border:1px solid #D1D1D1;"));
            issueList_->layout()->addWidget(rule);
        }
    }
}

void CourseWid::BuildForm()
{
    setObjectName(QStringLiteral("CourseWid"));
    resize(960, 189);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* backWid = new QWidget(this);
    backWid->setObjectName(QStringLiteral("backWid"));
    backWid->setAttribute(Qt::WA_StyledBackground);
    backWid->setStyleSheet(QStringLiteral("#backWid{background:white;}"));
    outer->addWidget(backWid);

    auto* row = new QHBoxLayout(backWid);
    row->setObjectName(QStringLiteral("horizontalLayout_2"));
    row->setSpacing(23);
    row->setContentsMargins(20, 18, 14, 17);

    auto* left = new QVBoxLayout;
    courseImgLab_ = new QLabel(backWid);
    courseImgLab_->setObjectName(QStringLiteral("courseImgLab"));
    courseImgLab_->setFixedSize(260, 146);
    courseImgLab_->setScaledContents(true);
    courseImgLab_->setAlignment(Qt::AlignCenter);
    courseImgLab_->setStyleSheet(QStringLiteral("background:rgba(228, 228, 228, 1);"));
    courseImgLab_->setPixmap(QPixmap(QStringLiteral(":/Classvue/Resources/slices/default_course_img.png")));
    left->addWidget(courseImgLab_);
    left->addStretch();
    row->addLayout(left);

    auto* courseWid = new QWidget(backWid);
    courseWid->setObjectName(QStringLiteral("courseWid"));
    auto* right = new QVBoxLayout(courseWid);
    right->setContentsMargins(0, 0, 0, 0);
    auto* titleRow = new QWidget(courseWid);
    titleRow->setObjectName(QStringLiteral("courseWid_2"));
    auto* titleLayout = new QHBoxLayout(titleRow);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    courseTitleLab_ = new QLabel(titleRow);
    courseTitleLab_->setObjectName(QStringLiteral("courseTitleLab"));
    courseTitleLab_->setTextFormat(Qt::PlainText);
    courseTitleLab_->setStyleSheet(QStringLiteral("font-size:15px;font-weight:bold;color:rgba(51, 51, 51, 1);"));
    titleLayout->addWidget(courseTitleLab_);
    titleLayout->addStretch();
    right->addWidget(titleRow);

    // The layout set here is the one the constructor reaches through issueList_->layout(), so
    // BuildForm must run first.
    issueList_ = new QWidget(courseWid);
    issueList_->setObjectName(QStringLiteral("issueList"));
    issueList_->setMinimumWidth(30);
    auto* issues = new QVBoxLayout(issueList_);
    issues->setSpacing(18);
    issues->setContentsMargins(0, 17, 0, 0);
    right->addWidget(issueList_);
    row->addWidget(courseWid, 1);
}

void CourseWid::SetCourseImg(const QPixmap& picture)
{
    courseImgLab_->setPixmap(picture);
    update();
}
