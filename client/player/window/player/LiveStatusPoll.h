#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// Asks the web service every 20 s whether the teacher of the live lesson on show
// broadcasts, and tells the player what changed: the teacher is not there, or is
// back after an absence or a failed request (the stream then starts anew). An
// answer that comes for a lesson before the one on show, or once the lesson is no
// longer live, is dropped. The timer is named "liveStatusTimer". GUI thread only.
class LiveStatusPoll : public QObject {
    Q_OBJECT
public:
    explicit LiveStatusPoll(QObject* parent = nullptr);
    ~LiveStatusPoll() override;

    // The lesson on show; a request still on its way for the one before is aborted.
    void SetLesson(const QString& scheduleId);
    // No lesson on show: nothing is asked and every answer still coming is dropped.
    void ForgetLesson() { scheduleId_.clear(); }
    // Only a live lesson is asked about (the timer may run for every kind).
    void SetLive(bool live) { live_ = live; }

    // The timer (re)starts with the full interval, or stops.
    void Start();
    void Stop();
    // One request now, replacing one on its way.
    void Poll();
    // A finished live-status reply (deleted later); one for another lesson is dropped.
    void TakeAnswer(QNetworkReply* reply);

signals:
    // An answer for the lesson on show came: the notice of the last one goes.
    void Answered();
    void TeacherAbsent();
    // The teacher broadcasts again after an absence or a failed request.
    void TeacherBack();

private:
    void DropPending();

    QNetworkAccessManager* network_ = nullptr;
    QTimer* timer_ = nullptr;
    QPointer<QNetworkReply> reply_;
    QString scheduleId_;
    bool live_ = false;
    // The last answer said the teacher broadcasts (true until told otherwise).
    bool teacherThere_ = true;
};
