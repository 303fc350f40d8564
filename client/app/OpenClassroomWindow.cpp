#include "OpenClassroomWindow.h"

#include "Classvue.h"
#include "LogText.h"

#include <QMetaObject>

#include <glog/logging.h>

// The classroom window is not part of the program yet. Once it is, this builds
// KroWindow(uid, courseName, entry, scheduleId, startTime, endTime), shows it,
// connects RefreshStudentMainWidnowCourse to RefreshCourseByKroWindowSlots and
// MultiSpotLogin to the main window's close (both queued), calls EnterClassroom
// and returns it.
QWidget* OpenClassroomWindow(Classvue& mainWindow, const std::string& uid, const std::string& courseName,
                             const ClassEntryInfo& entry, const std::string& scheduleId, const QString& startTime,
                             const QString& endTime)
{
    Q_UNUSED(uid);
    Q_UNUSED(courseName);
    Q_UNUSED(entry);
    Q_UNUSED(startTime);
    Q_UNUSED(endTime);
    LOG(WARNING) << "the classroom window is not built: small class " << platform::EscapedForLog(scheduleId)
                 << " does not open";
    // As the classroom window's own report of its end would: the main window
    // refreshes its lists and restarts its timer.
    QMetaObject::invokeMethod(&mainWindow, &Classvue::RefreshCourseByKroWindowSlots, Qt::QueuedConnection);
    return nullptr;
}
