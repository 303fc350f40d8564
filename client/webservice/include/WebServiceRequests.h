#pragma once

// The request operations of the school web service. Each builds its endpoint's
// URL (WebServiceUrls.h) and sends it with HttpGetWithLoading (HttpGet.h): the
// installed wait (the client's modal loading dialog) shows with the parent named
// below until the answer or an error arrives. They do not read the answer's "flag"; failures give ok false and
// an empty text, and the caller shows its own text (WebServiceTexts.h). GUI
// thread only; events keep being dispatched during the wait.

#include "HttpResult.h"

#include <QString>

class QWidget;

// The user's courses and lessons; the dialog's parent is `parent` (none at
// start-up and after a sign-in elsewhere, the main window otherwise).
HttpResult GetUserScheduleList(const QString& uid, QWidget* parent);
// A live lesson's entry data; the dialog has no parent.
HttpResult GetLiveEntry(const QString& scheduleId, const QString& uid);
// A small class's entry data; the dialog's parent is `parent`.
HttpResult GetSmallClassEntry(const QString& uid, const QString& scheduleId, QWidget* parent);
// A recorded lesson's video; the dialog has no parent.
HttpResult GetRecordedVideo(const QString& scheduleId, const QString& uid);
// A replay's segments; the dialog has no parent.
HttpResult GetReplayList(const QString& scheduleId, const QString& uid);
// The homework handed in for a lesson; the dialog's parent is `parent` (the
// classroom window).
HttpResult GetMyHomework(const QString& uid, const QString& scheduleId, QWidget* parent);
// Deletes one handed-in homework picture; the dialog's parent is `parent` (the
// homework item passes none). The answer is not read.
HttpResult DeleteHomework(const QString& uid, const QString& fileId, QWidget* parent);
