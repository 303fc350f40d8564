#pragma once

#include "Records.h"

#include <QList>
#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;
class ScheduleCourseWid;

// One term of a course card: its name, the number of lessons and the lesson rows.
// Rows from the third on are folded away behind "查看更多"; expanding or collapsing
// by the student is recorded in the main window's set of expanded terms so the
// state survives the periodic rebuild of the lists.
class IssueCourseWid : public QWidget {
    Q_OBJECT
public:
    IssueCourseWid(const std::vector<ScheduleInfo>& lessons, int issueId, const QString& issueName, bool multiIssue,
                   bool privateClass, QWidget* parent = nullptr);

    // Shows or hides the rows from the third on and sets the toggle's text and icon;
    // the main window's set is left as it is.
    void SetExpanded(bool expanded);
    bool IsExpanded() const { return expanded_; }
    int IssueId() const { return issueId_; }
    const QList<ScheduleCourseWid*>& Rows() const { return rows_; }

public slots:
    void on_moreBtn_clicked();
    void on_moreImgBtn_clicked();

private:
    void BuildForm();
    void ApplyExpanded();
    void Toggle();

    std::vector<ScheduleInfo> lessons_;
    int issueId_;
    bool expanded_ = false;
    QList<ScheduleCourseWid*> rows_;
    QList<ScheduleCourseWid*> extraRows_;

    QLabel* issuenameLab_;
    QLabel* schedulenumLab_;
    QLabel* issueLab_;
    QWidget* scheduleList_;
    QWidget* moreBtnWid_;
    QPushButton* moreBtn_;
    QPushButton* moreImgBtn_;
};
