// Entry of the Classvue client.
#include "CrashHandler.h"
#include "SingleApplication.h"
#include "StartUp.h"

#include <glog/logging.h>

int main(int argc, char** argv)
{
    // The sign-in page's web view needs contexts shared before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

    // The single-instance check comes first: a second start must not touch the
    // files of the running instance (the instant-messaging folder above all).
    SingleApplication app(QString::fromLatin1(kApplicationId), argc, argv);
    if (!app.isRunning())
        ClearImFolder();

    platform::InstallCrashHandler(kCrashDumpPrefix);
    SetUpLogging(argv[0]);

    RunApplication(app);

    google::ShutdownGoogleLogging();
    return 0;
}
