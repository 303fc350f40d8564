// Entry of the Classvue client.
#include "CrashHandler.h"
#include "SingleApplication.h"
#include "StartUp.h"

#include <glog/logging.h>

int main(int argc, char** argv)
{
    // Crash reports from the very start; the handler touches no shared file and
    // must be in place before the application object starts its threads.
    platform::InstallCrashHandler(kCrashDumpPrefix);

    // The sign-in page's web view needs contexts shared before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

    // The single-instance check comes before anything touches shared files: a
    // second start must not damage the running instance (its instant-messaging
    // folder above all).
    SingleApplication app(QString::fromLatin1(kApplicationId), argc, argv);
    if (!app.isRunning())
        ClearImFolder();

    SetUpLogging(argv[0]);

    // Classroom manager start: GetKROManager()->Init(<cloud application id>, callback)
    // goes here once the classroom manager exists; its callback writes the INFO line
    // "Init <module> <code> desc: <description>". A failure changes nothing below.

    // The flow's own result is not used: every path that returns ends with 0. The
    // version check's network failure and the main window's close while a live
    // player is outside its chat room end the process inside the flow with
    // std::exit(0), so neither the classroom manager's stop nor the log shutdown
    // below runs for them.
    RunApplication(app);

    // Classroom manager stop: GetKROManager()->Uninit(callback) goes here; its
    // callback writes the INFO line "Uninit <module> <code> desc: <description>".

    google::ShutdownGoogleLogging();
    return 0;
}
