#pragma once

#include "Records.h"

#include <QWidget>

class CoverLoader;
class LivingStatusWid;
class QLabel;
class QStackedWidget;
class QVBoxLayout;

// A card of the live strip: a lesson that is live now (with the animated badge)
// or about to start (with its start time). Pressing the cover, the badge or, for a
// small class, the start time enters the lesson with its own kind.
class PredictionCourseWid : public QWidget {
    Q_OBJECT
public:
    PredictionCourseWid(const ScheduleInfo& lesson, const QString& coverUrl, QWidget* parent = nullptr);

    const ScheduleInfo& Lesson() const { return lesson_; }

public slots:
    void SetCourseImg(const QPixmap& picture);
    void on_livingStatusWid_clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void BuildForm();

    ScheduleInfo lesson_;
    QString coverUrl_;
    CoverLoader* cover_;

    QVBoxLayout* outer_;
    QLabel* course_imgLab_;
    QLabel* course_titleLab_;
    QLabel* schedule_nameLab_;
    QStackedWidget* stackedWidget_;
    LivingStatusWid* livingStatusWid_;
    QLabel* predictDate_;
};
