// Loads a copy of libSlatrix.so and runs one start-up scenario against its exports,
// printing one "key=value" line per observation for the test to compare. Each
// scenario runs in a process of its own because the library's start-up state only
// moves forward.
//
// slatrix_startup_probe <library path> <scenario> [argument]

#include "Slatrix.h"

#include <QCoreApplication>
#include <QFile>

#include <QThread>

#include <cstdio>
#include <dlfcn.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

struct Exports {
    decltype(&CreateSlatrixController) create = nullptr;
    decltype(&DestroySlatrixController) destroy = nullptr;
    decltype(&EnableSlatrixOffscreenRender) enableOffscreen = nullptr;
    decltype(&GetSlatrixVersion) version = nullptr;
    decltype(&SetSlatrixLogFilePath) setLogFile = nullptr;
};

void Say(const char* key, const std::string& value)
{
    std::printf("%s=%s\n", key, value.c_str());
    std::fflush(stdout);
}

void Say(const char* key, bool value)
{
    Say(key, std::string(value ? "true" : "false"));
}

// Waits until the render program, started by the engine through the test's
// recording wrapper, has written its arguments beside the library.
void WaitForRenderArguments(const std::string& moduleDir)
{
    const QString path = QString::fromStdString(moduleDir) + "/render-argv.txt";
    for (int attempt = 0; attempt < 200 && !QFile::exists(path); ++attempt)
        QThread::msleep(50);
}

template <typename T>
bool Resolve(void* library, const char* name, T* function)
{
    *function = reinterpret_cast<T>(dlsym(library, name));
    return *function != nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <library> <scenario> [argument]\n", argv[0]);
        return 2;
    }
    const std::string scenario = argv[2];
    const std::string argument = argc > 3 ? argv[3] : "";

    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "dlopen: %s\n", dlerror());
        return 3;
    }
    Exports x;
    if (!Resolve(library, "CreateSlatrixController", &x.create) ||
        !Resolve(library, "DestroySlatrixController", &x.destroy) ||
        !Resolve(library, "EnableSlatrixOffscreenRender", &x.enableOffscreen) ||
        !Resolve(library, "GetSlatrixVersion", &x.version) ||
        !Resolve(library, "SetSlatrixLogFilePath", &x.setLogFile)) {
        std::fprintf(stderr, "missing export\n");
        return 4;
    }

    const std::string moduleDir = std::string(argv[1]).substr(0, std::string(argv[1]).rfind('/'));
    if (scenario == "states") {
        // The export state table: what each export does before and after start-up.
        Say("version.before", std::string(x.version()));
        SlatrixController* none = nullptr;
        x.destroy(nullptr);
        x.destroy(&none);
        // A non-null pointer before start-up must be left alone (and not touched).
        SlatrixController* bogus = reinterpret_cast<SlatrixController*>(0x1);
        x.destroy(&bogus);
        Say("destroy.before.unchanged", bogus == reinterpret_cast<SlatrixController*>(0x1));
        if (!argument.empty())
            Say("setLogFile.before", x.setLogFile(argument.c_str()));
        Say("setLogFile.null.before", x.setLogFile(nullptr));
        if (!argument.empty())
            x.setLogFile(argument.c_str());
        Say("offscreen.before", x.enableOffscreen());
        SlatrixController* first = x.create(false);
        Say("create.first", first != nullptr);
        Say("setLogFile.after", x.setLogFile("/tmp/never-used.log"));
        Say("offscreen.after", x.enableOffscreen());
        Say("version.after", std::string(x.version()));
        SlatrixController* second = x.create(false);
        Say("create.second", second != nullptr);
        Say("create.distinct", first != second);
        x.destroy(&first);
        Say("destroy.first.nulled", first == nullptr);
        x.destroy(&second);
        Say("destroy.second.nulled", second == nullptr);
    } else if (scenario == "offthread") {
        // The first call off the main thread fails and leaves the library unstarted.
        SlatrixController* fromThread = reinterpret_cast<SlatrixController*>(0x1);
        std::thread worker([&] { fromThread = x.create(false); });
        worker.join();
        Say("create.thread", fromThread != nullptr);
        Say("offscreen.afterThread", x.enableOffscreen());
        SlatrixController* fromMain = x.create(false);
        Say("create.main", fromMain != nullptr);
        x.destroy(&fromMain);
    } else if (scenario == "retry") {
        // The engine cannot start (argument: where the render program is to be linked
        // from); the next call, once it can, starts it.
        const std::string renderLink = moduleDir + "/SlatrixRender";
        SlatrixController* first = x.create(false);
        Say("create.first", first != nullptr);
        Say("offscreen.afterFailure", x.enableOffscreen());
        Say("setLogFile.afterFailure", x.setLogFile("/tmp/never-used.log"));
        Say("link", ::symlink(argument.c_str(), renderLink.c_str()) == 0);
        SlatrixController* second = x.create(false);
        Say("create.retry", second != nullptr);
        x.destroy(&second);
    } else if (scenario == "host") {
        // The host runs the engine itself.
        SlatrixController* controller = x.create(true);
        Say("create.host", controller != nullptr);
        Say("offscreen.after", x.enableOffscreen());
        x.destroy(&controller);
        Say("destroy.nulled", controller == nullptr);
    } else if (scenario == "start") {
        // Plain start, with the log file path of the argument when one is given.
        if (!argument.empty())
            Say("setLogFile", x.setLogFile(argument.c_str()));
        SlatrixController* controller = x.create(false);
        Say("create", controller != nullptr);
        WaitForRenderArguments(moduleDir);
        x.destroy(&controller);
    } else {
        std::fprintf(stderr, "unknown scenario %s\n", scenario.c_str());
        return 5;
    }
    std::fflush(stdout);
    // The engine lives until the process ends; leave without running static
    // destructors while its threads may still be at work.
    ::_exit(0);
}
