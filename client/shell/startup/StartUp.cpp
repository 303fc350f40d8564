/*
 * Runs the client from start until the main window's event loop ends. A second instance stops at a
 * notice. Otherwise first-run settings are written, and the version check may hand over to the
 * updater or the download page. Sign-in then picks an institution, and the main window runs with
 * that institution's user. Each early stop returns 0; setting up logging and clearing the message
 * folder are separate entry points.
 */
#include "StartUp.h"

#include "AppData.h"
#include "AskDlg.h"
#include "DesktopOpen.h"
#include "Classvue.h"
#include "ClientVersion.h"
#include "JsonAnswer.h"
#include "QtLogText.h"
#include "SettingsStore.h"
#include "SignInFlow.h"
#include "SingleApplication.h"
#include "UpdaterDlg.h"
#include "HttpGet.h"
#include "WebServiceRequests.h"
#include "WebServiceUrls.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <glog/logging.h>

#include <memory>

const char kApplicationId[] = "classvue";
const char kCrashDumpPrefix[] = "Student_KRO1.3.1";

void ClearImFolder()
{
    // Only files directly inside are removed, hidden and system ones included; subfolders and
    // their contents stay.
    QDir folder(platform::UserDataPath(QStringLiteral("Zantrel/nuvix")));
    if (!folder.exists())
        return;
    const QFileInfoList files = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& file : files)
        QFile::remove(file.absoluteFilePath());
}

void SetUpLogging(const char* argv0)
{
    // The log tells what the student did: like the other user data, its folders
    // are the user's alone (also when an earlier version made them open to all)
    // and its files are private from their first line.
    const QString folder = LogFolder() + QStringLiteral("/interact/");
    if (!platform::MakePrivateUserFolder(QStringLiteral("qelo_student/log/interact/")))
        qWarning("log folder %s cannot be made private", qPrintable(folder));
    // Owner read and write only; this is set before anything is logged, since glog creates each
    // file at its first message.
    FLAGS_logfile_mode = 0600;
    const std::string base = WideToNarrow(folder);
    google::InitGoogleLogging(argv0);
    google::SetLogDestination(google::GLOG_INFO, (base + "info_").c_str());
    google::SetLogDestination(google::GLOG_WARNING, (base + "warning_").c_str());
    google::SetLogDestination(google::GLOG_ERROR, (base + "error_").c_str());
    google::SetLogFilenameExtension(".glog");
    // Only the log files themselves: no "<program>.INFO" links beside them, which
    // every start (a second instance too) would re-point.
    for (const google::LogSeverity severity : {google::GLOG_INFO, google::GLOG_WARNING, google::GLOG_ERROR})
        google::SetLogSymlink(severity, "");
}

namespace {

void ShowNotice(const QString& text)
{
    AskDlg notice;
    notice.SetHintMsg(text);
    notice.exec();
}

void ApplyFirstRunDefaults()
{
    // Runs only on the first start: when the app data folder already exists, or cannot be made,
    // nothing is written.
    if (AppDataFolderExists() || !MakeAppDataFolder())
        return;
    MakeLogFolder();
    // Each settings file is created before its first save.
    CreateSettingsFile(QStringLiteral("audio_volume.json"));
    SaveAudioVolume(50, 50);
    CreateSettingsFile(QStringLiteral("account_info.json"));
    SaveAccountInfo(QString(), QString(), false);
}

// True when the flow goes on after the version check.
bool PassVersionCheck()
{
    QString newVersion;
    const int result = CheckClientVersion(newVersion);
    // Built before the switch, so it exists for every result, even when no dialog is shown.
    UpdaterDlg updater;
    updater.SetNewVersion(newVersion);
    switch (result) {
    case 0:
        return true;
    // An optional update: any exec result other than 0 continues with the current client, while 0
    // starts the updater and ends this run.
    case 1:
        if (updater.exec() != 0)
            return true;
        OpenLocalFile(QStringLiteral("Launch"));
        return false;
    // A compulsory update starts the updater without asking.
    case 2:
        OpenLocalFile(QStringLiteral("Launch"));
        return false;
    // The web download dialog ends this run whatever the answer; only 0 opens the live-tool page.
    case 3:
        updater.SetWebDownload();
        if (updater.exec() == 0)
            OpenLiveToolPage();
        return false;
    // An unknown code continues as if the version matched.
    default:
        return true;
    }
}

}  // namespace

int RunApplicationFlow()
{
    ApplyFirstRunDefaults();
    if (!PassVersionCheck())
        return 0;

    int loginMode = 0;
    InstitutionInfo chosen;
    if (!SignInAndChooseInstitution(loginMode, chosen))
        return 0;
    const UserInfo user = FetchUserOfInstitution(chosen, nullptr);

    auto window = std::make_unique<Classvue>(loginMode, user);
    window->show();
    // Returns when the event loop ends; the window is destroyed before the result is passed on.
    const int result = QApplication::exec();
    window.reset();
    return result;
}

int RunApplication(SingleApplication& app)
{
    if (app.isRunning()) {
        LOG(INFO) << "another instance is running";
        ShowNotice(QStringLiteral("程序已在运行"));
        return 0;
    }
    // A lock problem is only logged; the flow then runs as it would with the lock held.
    if (!app.LockProblem().isEmpty())
        LOG(WARNING) << "single-instance lock unavailable (" << common::EscapedForLog(app.LockProblem())
                     << "); starting without it";
    return RunApplicationFlow();
}
