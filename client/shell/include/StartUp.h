#pragma once

#include <QString>

// The client's process start-up and application flow.

// Application id of the single-instance check and prefix of crash dumps.
extern const char kApplicationId[];    // "classvue"
extern const char kCrashDumpPrefix[];  // "Student_KRO1.3.1"

// Deletes every file directly inside <data>/Zantrel/nuvix (the instant-messaging
// library's log and configuration folder); sub-folders stay.
void ClearImFolder();

// Creates <data>/qelo_student/log/interact/ with its parents (the two log folders
// mode 0700) and points glog's
// INFO, WARNING and ERROR files there with the prefixes "info_", "warning_" and
// "error_" and the extension ".glog", files of mode 0600. argv0 names the program in glog. The files
// are stdio streams, so an exit through std::exit (no log shutdown) still writes
// their buffered lines. Call once per process.
void SetUpLogging(const char* argv0);

// Steps after the single-instance check: first-run defaults, version check,
// sign-in, institution choice, schedule list, main window and event loop.
// Returns 0 when the flow ends before the main window, else the event loop's
// result. Needs an existing QApplication. GUI thread.
int RunApplicationFlow();

class SingleApplication;

// The application flow on the single-instance application, which main creates
// before anything touches shared files: a second instance shows "程序已在运行"
// and returns 0; otherwise RunApplicationFlow (after a warning with the cause
// when the lock could not be made).
int RunApplication(SingleApplication& app);
