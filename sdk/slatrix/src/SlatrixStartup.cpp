/*
 * Drives the one-time start-up as a state machine stored in SlatrixModule. State 0 makes the
 * main-thread notify delivery. State 1 either marks the library ready, when the host runs the
 * engine, or loads the settings file beside the module, stores it in the module, builds
 * CefSettings from it and calls CefInitialize. State 2 is final. The settings are stored before
 * anything is derived from them, so SlatrixApp and later readers share one object.
 */
#include "SlatrixStartup.h"

#include "LogText.h"
#include "SlatrixApp.h"
#include "SlatrixModule.h"
#include "SlatrixNotifyWindow.h"

#include <cerrno>
#include <cstdio>
#include <new>
#include <sys/stat.h>

namespace {

// A settings file is a few lines written by hand; anything far bigger is not one.
constexpr int64_t kMaxSettingsFileSize = 16 * 1024 * 1024;

// Makes the folder and its missing parents (private to the user); true when it
// exists afterwards.
bool MakeFolder(const std::string& path)
{
    if (path.empty())
        return false;
    // The search starts at index 1, so a leading slash never yields an empty path. For "/a/b/c" it
    // tries "/a" and "/a/b", ignoring their errors, before making "/a/b/c" itself.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), 0700);
    // EEXIST is also returned when a plain file has the name, so stat decides whether a folder
    // really exists.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

bool SlatrixStartup::Run(bool hostRunsCef)
{
    SlatrixModule& module = SlatrixModule::Instance();
    if (module.StartupState() == SlatrixModule::kNotStarted) {
        // Make fails off the main thread; the state stays 0 and a later call from the main thread
        // can retry.
        if (!SlatrixNotifyWindow::Instance().Make())
            return false;
        module.SetStartupState(SlatrixModule::kNotifyWindowMade);
    }
    // Once the state is 2, further calls return true without doing anything.
    if (module.StartupState() != SlatrixModule::kNotifyWindowMade)
        return true;
    if (hostRunsCef) {
        // The host has started the engine itself: no settings, no engine start.
        module.SetStartupState(SlatrixModule::kReady);
        return true;
    }
    if (!StartEngine())
        return false;
    module.SetStartupState(SlatrixModule::kReady);
    return true;
}

CefRefPtr<CefDictionaryValue> SlatrixStartup::LoadSettingsFile(const std::string& path)
{
    CefRefPtr<CefStreamReader> reader = CefStreamReader::CreateForFile(path);
    if (!reader) {
        LOG(ERROR) << "Settings file not found: " << path;
        return nullptr;
    }
    LOG(INFO) << "Load settings file: " << path;
    std::string text;
    int64_t size = -1;
    // The size comes from seeking to the end and reading the position; a failed seek leaves -1,
    // which the next check rejects.
    if (reader->Seek(0, SEEK_END) == 0)
        size = reader->Tell();
    // The reader must be rewound before reading, otherwise Read would start at the end and return
    // nothing.
    if (size < 0 || size > kMaxSettingsFileSize || reader->Seek(0, SEEK_SET) != 0) {
        LOG(WARNING) << "Settings file cannot be read: " << path;
        return nullptr;
    }
    try {
        text.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        LOG(WARNING) << "Settings file cannot be read: " << path;
        return nullptr;
    }
    // Shrinks the text to the bytes actually read, so a short read leaves no trailing zero bytes
    // for the parser.
    text.resize(reader->Read(&text[0], 1, text.size()));
    CefRefPtr<CefDictionaryValue> values = SlatrixSettings::Parse(text);
    // The text is logged even when parsing fails, so a broken file can be inspected in the log.
    LOG(INFO) << "Settings: " << common::EscapedForLog(text);
    if (!values)
        LOG(WARNING) << "Settings file is not a JSON object, ignored: " << path;
    return values;
}

CefSettings SlatrixStartup::MakeCefSettings(const std::string& moduleDir, const std::string& appDataDir,
                                            const std::string& logFilePath, const SlatrixSettings& settings,
                                            bool offscreen)
{
    CefSettings cefSettings;
    cefSettings.size = sizeof(CefSettings);
    cefSettings.no_sandbox = 1;
    // The engine runs its message loop on threads of its own instead of the caller's.
    cefSettings.multi_threaded_message_loop = 1;
    cefSettings.windowless_rendering_enabled = offscreen ? 1 : 0;
    cefSettings.resources_dir_path = moduleDir;
    // Order of choice: a "log_file" key wins even when its text is empty, then the host's path,
    // then the default file in the app data folder.
    if (settings.HasLogFile())
        cefSettings.log_file = settings.LogFile();
    else if (!logFilePath.empty())
        cefSettings.log_file = logFilePath;
    else
        cefSettings.log_file = appDataDir + "/KRO/slatrix.log";
    cefSettings.browser_subprocess_path = moduleDir + "/SlatrixRender";
    // With local cache enabled, no cache_path is set, and the cache stays in memory.
    if (!settings.EnableLocalCache())
        cefSettings.cache_path = appDataDir + "/KRO/Cache";
    cefSettings.user_data_path = appDataDir + "/KRO/UserData";
    return cefSettings;
}

bool SlatrixStartup::StartEngine()
{
    SlatrixModule& module = SlatrixModule::Instance();

    CefString moduleDir;
    CefGetPath(engine::PK_DIR_MODULE, moduleDir);
    LOG(INFO) << "Module directory: " << moduleDir.ToString();
    CefString appDataDir;
    CefGetPath(engine::PK_LOCAL_APP_DATA, appDataDir);
    LOG(INFO) << "App data directory: " << appDataDir.ToString();

    // Read on every attempt, so a retry sees the file as it is then.
    module.SetSettings(LoadSettingsFile(moduleDir.ToString() + "/" + SlatrixSettings::kFileName));
    const SlatrixSettings settings = module.Settings();

    const CefSettings cefSettings = MakeCefSettings(moduleDir.ToString(), appDataDir.ToString(), module.LogFilePath(),
                                                    settings, module.Offscreen());
    // The default log file, the cache and the user data live in this folder; the
    // engine makes none of its folders' parents.
    if (!MakeFolder(appDataDir.ToString() + "/KRO"))
        LOG(WARNING) << "Cannot make the folder " << appDataDir.ToString() << "/KRO";
    CefEnableHighDPISupport();
    const CefMainArgs mainArgs;
    LOG(INFO) << "Render application: " << cefSettings.browser_subprocess_path.ToString();
    CefRefPtr<SlatrixApp> app = new SlatrixApp(settings);
    // A false result leaves the state at 1, so the next Run repeats StartEngine and reads the
    // settings file again.
    return CefInitialize(mainArgs, cefSettings, app.get(), nullptr);
}
