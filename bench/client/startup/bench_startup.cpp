// Start-up figures of the Classvue client against the school stand-in:
//  - process start to the sign-in dialog shown (its first visible X window, found
//    with xdotool) and to the sign-in page loaded (the page's first request for
//    its answer, which its script sends once the document has run);
//  - resident memory (VmRSS) of a process holding the main window built from the
//    demo data of the first demo student, before and after the window is shown.
// Prints the figures; asserts nothing about them.
#include "Classvue.h"
#include "JsonAnswer.h"
#include "WebServiceRequests.h"

#include "SchoolStandin.h"
#include "http/HttpServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const QString kAnswerPath = QStringLiteral("/wap/plLogin/answer");

long ResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    }
    return -1;
}

bool HasVisibleWindow(qint64 pid)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"),
               {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid)});
    tool.waitForFinished(5000);
    return tool.exitCode() == 0 && !tool.readAllStandardOutput().trimmed().isEmpty();
}

void ProcessEventsFor(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

struct StartTimes {
    qint64 dialogMs = -1;
    qint64 pageMs = -1;
};

StartTimes MeasureStart(school::SchoolStandin& school, bool haveXdotool)
{
    StartTimes times;
    QTemporaryDir dataHome;
    QTemporaryDir workDir;
    school.http().clearRequests();

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome.path());
    env.insert(QStringLiteral("CLASSVUE_WEB_BASE_URL"), school.baseUrl());
    env.insert(QStringLiteral("CLASSVUE_SITE_BASE_URL"), school.baseUrl());
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(workDir.path());
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);

    QElapsedTimer clock;
    clock.start();
    program.start(QStringLiteral(CLASSVUE_PROGRAM), QStringList());
    if (!program.waitForStarted(10000))
        return times;
    const qint64 pid = program.processId();
    while (clock.elapsed() < 60000 && (times.dialogMs < 0 || times.pageMs < 0)) {
        if (times.pageMs < 0 && school.http().requestCount(kAnswerPath) > 0)
            times.pageMs = clock.elapsed();
        if (times.dialogMs < 0 && haveXdotool && HasVisibleWindow(pid))
            times.dialogMs = clock.elapsed();
        if (!haveXdotool && times.pageMs >= 0)
            break;
        QThread::msleep(2);
    }
    program.kill();
    program.waitForFinished(5000);
    return times;
}

qint64 Median(std::vector<qint64> values)
{
    values.erase(std::remove(values.begin(), values.end(), -1), values.end());
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;

    school::SchoolStandin school;
    if (!school.start(0)) {
        std::fprintf(stderr, "the school stand-in did not start\n");
        return 1;
    }
    const bool haveXdotool = !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();

    std::vector<qint64> dialog;
    std::vector<qint64> page;
    for (int i = 0; i < runs; ++i) {
        const StartTimes t = MeasureStart(school, haveXdotool);
        dialog.push_back(t.dialogMs);
        page.push_back(t.pageMs);
        std::printf("run %d: sign-in dialog shown %lld ms, sign-in page loaded %lld ms\n", i + 1,
                    static_cast<long long>(t.dialogMs), static_cast<long long>(t.pageMs));
    }
    std::printf("median of %d runs: sign-in dialog shown %lld ms, sign-in page loaded %lld ms%s\n", runs,
                static_cast<long long>(Median(dialog)), static_cast<long long>(Median(page)),
                haveXdotool ? "" : " (no xdotool: dialog time not measured)");

    // The main window with the demo data, in this process.
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    qputenv("CLASSVUE_WEB_BASE_URL", school.baseUrl().toUtf8());
    qputenv("CLASSVUE_SITE_BASE_URL", school.baseUrl().toUtf8());
    const school::DemoData data = school.web().demoData();
    const auto& institution = data.students.front().institutions.front();
    const long before = ResidentKiB();
    const HttpResult answer = GetUserScheduleList(institution.uid, nullptr);
    UserInfo user = JsonAnswer(answer.body.toByteArray().toStdString()).ParseUserInfo();
    user.uid = institution.uid.toStdString();
    user.jg_name = institution.jgName.toStdString();
    user.jg_id = institution.jgId.toStdString();
    long shown = -1;
    {
        Classvue window(1, user);
        window.show();
        ProcessEventsFor(3000);  // pictures and the live strip settle
        shown = ResidentKiB();
        std::printf("main window: %zu courses; resident memory before %ld KiB, with the window %ld KiB "
                    "(+%ld KiB)\n",
                    user.courseInfo.size(), before, shown, shown - before);
    }
    school.stop();
    return 0;
}
