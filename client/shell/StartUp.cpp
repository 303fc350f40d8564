#include "StartUp.h"

#include "AppData.h"
#include "AskDlg.h"
#include "DesktopOpen.h"
#include "Classvue.h"
#include "ClientVersion.h"
#include "JsonAnswer.h"
#include "Login.h"
#include "SettingsStore.h"
#include "SingleApplication.h"
#include "SwitchInstitution.h"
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
    // Only the files directly in this folder are removed, including hidden and system ones;
    // subfolders and their contents are left alone.
    QDir folder(platform::UserDataPath(QStringLiteral("Zantrel/nuvix")));
    if (!folder.exists())
        return;
    const QFileInfoList files = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& file : files)
        QFile::remove(file.absoluteFilePath());
}

void SetUpLogging(const char* argv0)
{
    // glog appends its own time stamp and process id to each prefix set below, so the log files of
    // several runs sit side by side in this folder.
    const QString folder = LogFolder() + QStringLiteral("/interact/");
    QDir().mkpath(folder);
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
    // An existing data folder marks a later start, so saved volume and account settings are never
    // overwritten. A folder that cannot be created skips the defaults as well.
    if (AppDataFolderExists() || !MakeAppDataFolder())
        return;
    MakeLogFolder();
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
    UpdaterDlg updater;
    updater.SetNewVersion(newVersion);
    // The cases are the verdicts of CheckClientVersion. UpdaterDlg::exec returns 1 for later and 0
    // for update. For example, verdict 1 with a click on update gives 0, so the local launcher
    // opens and the flow stops.
    switch (result) {
    case 0:
        return true;
    case 1:
        if (updater.exec() != 0)
            return true;
        OpenLocalFile(QStringLiteral("Launch"));
        return false;
    case 2:
        OpenLocalFile(QStringLiteral("Launch"));
        return false;
    case 3:
        // A web download always stops the flow, whichever button is used; only the download button
        // opens the page.
        updater.SetWebDownload();
        if (updater.exec() == 0)
            OpenLiveToolPage();
        return false;
    default:
        return true;
    }
}

}  // namespace

// Runs the student client from launch to the main window. First-run defaults are written, and the
// version verdict may stop the flow or start an update. The sign-in dialog must then give mode 1
// or 2 for a student. With exactly one institution it is taken directly; otherwise the student
// picks one in a dialog. The schedule answer then fills the user record for the main window. Every
// failed step returns 0; otherwise the result is the exit code of the Qt event loop.
int RunApplicationFlow()
{
    ApplyFirstRunDefaults();
    if (!PassVersionCheck())
        return 0;

    int loginMode = 0;
    bool isStudent = false;
    std::vector<InstitutionInfo> institutions;
    {
        Login login;
        loginMode = login.exec();
        if (loginMode != 1 && loginMode != 2)
            return 0;
        qDebug().nospace() << "ret: " << loginMode;
        isStudent = login.IsStudent();
        institutions = login.Institutions();
    }

    if (!isStudent) {
        ShowNotice(QStringLiteral("你不是学生！"));
        return 0;
    }

    InstitutionInfo chosen;
    // Any count other than one, including zero, goes through the chooser. A non-zero result from
    // it (its 退出 button) ends the flow.
    if (institutions.size() == 1) {
        chosen = institutions.front();
    } else {
        SwitchInstitution dialog(institutions);
        dialog.SetCancelButtonText(QStringLiteral("退出"));
        if (dialog.exec() != 0)
            return 0;
        chosen = dialog.ChosenInstitution();
    }

    const HttpResult schedule = GetUserScheduleList(QString::fromStdString(chosen.uid), nullptr);
    UserInfo user = JsonAnswer(schedule.body.toByteArray().toStdString()).ParseUserInfo();
    // The chosen institution's id and name replace whatever the schedule answer parsed.
    user.uid = chosen.uid;
    user.jg_name = chosen.jg_name;
    user.jg_id = chosen.jg_id;

    auto window = std::make_unique<Classvue>(loginMode, user);
    window->show();
    const int result = QApplication::exec();
    // Destroys the main window before the exit code is returned, while the application object is
    // still alive.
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
    return RunApplicationFlow();
}
