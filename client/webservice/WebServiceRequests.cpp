/*
 * Sends each web-service request through HttpGetWithLoading, building its URL with WebServiceUrls
 * and returning the HttpResult untouched. The lesson-entry, recorded-video and replay requests
 * pass a null parent to the wait.
 */
#include "WebServiceRequests.h"

#include "HttpGet.h"
#include "WebServiceUrls.h"

HttpResult GetUserScheduleList(const QString& uid, QWidget* parent)
{
    return HttpGetWithLoading(ScheduleListUrl(uid), parent);
}

HttpResult GetLiveEntry(const QString& scheduleId, const QString& uid)
{
    return HttpGetWithLoading(LiveEntryUrl(scheduleId, uid), nullptr);
}

HttpResult GetSmallClassEntry(const QString& uid, const QString& scheduleId, QWidget* parent)
{
    return HttpGetWithLoading(SmallClassEntryUrl(uid, scheduleId), parent);
}

HttpResult GetRecordedVideo(const QString& scheduleId, const QString& uid)
{
    return HttpGetWithLoading(RecordedVideoUrl(scheduleId, uid), nullptr);
}

HttpResult GetReplayList(const QString& scheduleId, const QString& uid)
{
    return HttpGetWithLoading(ReplayListUrl(scheduleId, uid), nullptr);
}

HttpResult GetMyHomework(const QString& uid, const QString& scheduleId, QWidget* parent)
{
    // MyHomeworkUrl takes the schedule id first, the reverse of this function's parameters, so the
    // arguments are passed in swapped order.
    return HttpGetWithLoading(MyHomeworkUrl(scheduleId, uid), parent);
}

HttpResult DeleteHomework(const QString& uid, const QString& fileId, QWidget* parent)
{
    return HttpGetWithLoading(DeleteHomeworkUrl(uid, fileId), parent);
}
