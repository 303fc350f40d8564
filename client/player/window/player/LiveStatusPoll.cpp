/*
 * Asks the web service every 20 s, while live_ is set and a schedule id is known, whether the
 * teacher broadcasts. At most one request is kept: each poll and each lesson change drops the
 * reply before it. Each reply carries the schedule id it was sent for, so an answer for another
 * lesson is discarded. teacherThere_ holds the last result. TeacherBack is emitted only on a
 * change to present, TeacherAbsent on every negative answer, and Answered on every accepted reply;
 * a failed request clears teacherThere_ without TeacherAbsent.
 */
#include "LiveStatusPoll.h"

#include "HttpGet.h"
#include "JsonAnswer.h"
#include "WebServiceUrls.h"

#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {

Q_LOGGING_CATEGORY(lcLiveStatus, "classvue.player.livestatus")

constexpr int kLiveStatusMs = 20000;
const char kScheduleProperty[] = "schedule_id";

}  // namespace

LiveStatusPoll::LiveStatusPoll(QObject* parent) : QObject(parent)
{
    network_ = new QNetworkAccessManager(this);
    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("liveStatusTimer"));
    connect(timer_, &QTimer::timeout, this, &LiveStatusPoll::Poll, Qt::DirectConnection);
}

LiveStatusPoll::~LiveStatusPoll()
{
    delete reply_;
}

void LiveStatusPoll::SetLesson(const QString& scheduleId)
{
    // An answer still on its way belongs to the lesson before.
    DropPending();
    scheduleId_ = scheduleId;
}

void LiveStatusPoll::Start()
{
    timer_->start(kLiveStatusMs);
}

void LiveStatusPoll::Stop()
{
    timer_->stop();
}

void LiveStatusPoll::DropPending()
{
    if (!reply_)
        return;
    // Disconnected before abort, so the finished signal that abort causes never reaches
    // TakeAnswer.
    disconnect(reply_, nullptr, this, nullptr);
    reply_->abort();
    reply_->deleteLater();
}

void LiveStatusPoll::Poll()
{
    if (!live_ || scheduleId_.isEmpty())
        return;
    DropPending();
    reply_ = network_->get(WebRequest(QUrl(LiveStatusUrl(scheduleId_))));
    LimitAnswerSize(reply_);
    reply_->setProperty(kScheduleProperty, scheduleId_);
    QNetworkReply* reply = reply_;
    // The lambda captures this reply, so TakeAnswer gets the one that finished even after reply_
    // has moved on.
    connect(reply, &QNetworkReply::finished, this, [this, reply] { TakeAnswer(reply); });
}

void LiveStatusPoll::TakeAnswer(QNetworkReply* reply)
{
    if (!reply)
        return;
    reply->deleteLater();
    if (!live_ || reply->property(kScheduleProperty).toString() != scheduleId_) {
        qCInfo(lcLiveStatus) << "a live-status answer for an earlier lesson is dropped";
        return;
    }
    emit Answered();
    if (AnswerFailed(reply)) {
        teacherThere_ = false;
        return;
    }
    const JsonAnswer answer(AnswerBody(reply).toStdString());
    if (answer.ParseLiveStatus()) {
        // Worked example: teacherThere_ false, then a positive answer, gives back = true and
        // TeacherBack.
        const bool back = !teacherThere_;
        teacherThere_ = true;
        if (back)
            emit TeacherBack();  // back after an absence or a failed request
    } else {
        teacherThere_ = false;
        emit TeacherAbsent();
    }
}
