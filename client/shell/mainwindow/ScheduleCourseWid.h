#pragma once

#include "Records.h"

#include <QWidget>

class QLabel;
class QPushButton;

// One lesson row of a term: its title, start time (UTC+8) and the status controls
// that the lesson's kind and live status call for. Every control enters the lesson
// through the main window with the kind it stands for.
class ScheduleCourseWid : public QWidget {
    Q_OBJECT
public:
    explicit ScheduleCourseWid(const ScheduleInfo& lesson, QWidget* parent = nullptr);

    const ScheduleInfo& Lesson() const { return lesson_; }

public slots:
    void on_InToClassBtn_clicked();
    void on_WatchRecordBtn_clicked();
    void on_WatchReplyBtn_clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildForm();
    void ApplyStatus();
    void PressTitle();

    ScheduleInfo lesson_;
    QLabel* courseScheduleNameLab_;
    QLabel* courseBeginTimeLab_;
    QPushButton* InToClassBtn_;
    QPushButton* WatchRecordBtn_;
    QPushButton* WatchReplyBtn_;
    QLabel* NoBeginLab_;
    QLabel* EndLab_;
};
