// The Classvue client: everything from process start to the end of the event loop.
#include "ClassvueMain.h"

#include "AppLessonWindows.h"
#include "CrashHandler.h"
#include "HeapArenas.h"
#include "KROManager.h"
#include "LessonEntryHook.h"
#include "Setting.h"
#include "SingleApplication.h"
#include "StartUp.h"

#include <X11/Xlib.h>
#include <glog/logging.h>

int RunClassvue(int argc, char** argv, const std::function<void()>& onStarted)
{
    platform::LimitHeapArenas();

    // Before any X connection: the stream player and the audio/video library draw
    // into X windows from threads of their own.
    XInitThreads();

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

    // Classroom manager start; a failure is only logged and changes nothing below.
    const auto cloudAppId = static_cast<int32_t>(platform::CloudAppId().toLongLong());
    GetKROManager()->Init(cloudAppId, [](KROModule module, int32_t code, const std::string& desc) {
        LOG(INFO) << "Init " << module << " " << code << " desc: " << desc;
    });

    // Every main window enters lessons through the program's lesson entry.
    SetLessonEntryFactory(&MakeAppLessonEntry);

    if (onStarted)
        onStarted();

    // The flow's own result is not used: every path that returns ends with 0. The
    // version check's network failure and the main window's close while a live
    // player is outside its chat room end the process inside the flow with
    // std::exit(0), so neither the classroom manager's stop nor the log shutdown
    // below runs for them.
    RunApplication(app);

    GetKROManager()->Uninit([](KROModule module, int32_t code, const std::string& desc) {
        LOG(INFO) << "Uninit " << module << " " << code << " desc: " << desc;
    });

    google::ShutdownGoogleLogging();
    return 0;
}
