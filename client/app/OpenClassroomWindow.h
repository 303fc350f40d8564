#pragma once

#include "Records.h"

#include <QString>

#include <string>

class Classvue;
class QWidget;

// Builds, shows, connects and starts the classroom window of a small class, as
// LessonWindows::OpenClassroom describes; null when no window could be opened,
// after the main window has been told (queued) that the class ended.
QWidget* OpenClassroomWindow(Classvue& mainWindow, const std::string& uid, const std::string& courseName,
                             const ClassEntryInfo& entry, const std::string& scheduleId, const QString& startTime,
                             const QString& endTime);
