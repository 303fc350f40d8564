#pragma once

#include "Records.h"

#include <QList>
#include <QWidget>

#include <set>
#include <vector>

class CoverLoader;
class IssueCourseWid;
class QLabel;

// The card of one course: its cover, its title and one term widget per term
// (records sharing the course id), separated by thin rules.
class CourseWid : public QWidget {
    Q_OBJECT
public:
    // restore: re-expand the terms whose ids are in expandedIssues (after a
    // periodic refresh); otherwise every term starts collapsed.
    CourseWid(bool restore, const std::set<int>& expandedIssues, const std::vector<CourseInfo>& records,
              QWidget* parent = nullptr);

    const QList<IssueCourseWid*>& Issues() const { return issues_; }
    bool IsMultiIssue() const { return multiIssue_; }

public slots:
    // Takes the finished cover download; an empty picture replaces the default cover.
    void SetCourseImg(const QPixmap& picture);

private:
    void BuildForm();

    std::vector<CourseInfo> records_;
    QList<IssueCourseWid*> issues_;
    bool multiIssue_;
    QString coverUrl_;
    CoverLoader* cover_;

    QLabel* courseImgLab_;
    QLabel* courseTitleLab_;
    QWidget* issueList_;
};
