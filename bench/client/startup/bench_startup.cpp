// Start-up figures of the Classvue client against the school stand-in:
//  - process start to the sign-in dialog shown (its first visible X window, found
//    with xdotool) and to the sign-in page loaded (the page's first request for
//    its answer, which its script sends once the document has run);
//  - resident memory (VmRSS) of a process holding the main window built from the
//    demo data of the first demo student, before and after the window is shown;
//  - from that main window, through the program's lesson-entry glue: a click on a
//    live and on a recorded lesson's button to the first frame of its test picture
//    on the player's video surface, the entry request alone, and the resident
//    memory of the process with its child processes while the lesson plays.
// Prints the figures; asserts nothing about them.
#include "AppLessonWindows.h"
#include "Classvue.h"
#include "HeapArenas.h"
#include "JsonAnswer.h"
#include "LessonWindows.h"
#include "ScheduleCourseWid.h"
#include "TestPicturePixels.h"
#include "WebServiceRequests.h"

#include "SchoolStandin.h"
#include "http/HttpServer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QScreen>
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

// VmRSS of this process and of every process below it (render processes, ...)
// but the stand-in's own media programs.
long ResidentWithChildrenKiB(const QVector<pid_t>& standinProcesses)
{
    std::vector<qint64> family{QCoreApplication::applicationPid()};
    long total = 0;
    for (std::size_t i = 0; i < family.size(); ++i) {
        QFile status(QStringLiteral("/proc/%1/status").arg(family[i]));
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("VmRSS:"))
                    total += line.mid(6).trimmed().split(' ').front().toLong();
        for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray line = stat.readAll();
            const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (rest.size() > 1 && rest.at(1).toLongLong() == family[i]
                && !standinProcesses.contains(static_cast<pid_t>(pid.toLongLong())))
                family.push_back(pid.toLongLong());
        }
    }
    return total;
}

struct LessonFigures {
    qint64 frameMs = -1;
    long residentKiB = -1;
};

// Clicks the lesson's control in the main window and waits for the test picture
// on the player's video surface.
LessonFigures MeasureLesson(Classvue& window, school::SchoolStandin& school, const char* scheduleId,
                            const char* control)
{
    LessonFigures figures;
    QPushButton* button = nullptr;
    for (ScheduleCourseWid* row : window.findChildren<ScheduleCourseWid*>())
        if (row->Lesson().schedule_id == scheduleId)
            button = row->findChild<QPushButton*>(QLatin1String(control));
    if (!button)
        return figures;
    QElapsedTimer clock;
    clock.start();
    button->click();
    QWidget* player = window.OpenPlayerWindow();
    QWidget* surface = player ? player->findChild<QWidget*>(QStringLiteral("videoWidget")) : nullptr;
    while (surface && clock.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (colourfulShare(surface->screen()->grabWindow(surface->winId()).toImage()) > 0.3) {
            figures.frameMs = clock.elapsed();
            break;
        }
    }
    ProcessEventsFor(2000);
    figures.residentKiB = ResidentWithChildrenKiB(school.media().processIds());
    if (player)
        if (auto* back = player->findChild<QPushButton*>(QStringLiteral("returnCourseBtn")))
            back->click();
    ProcessEventsFor(500);
    return figures;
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
    platform::LimitHeapArenas();  // as the program does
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

    // Entering lessons from the main window. The live publishers need a moment to
    // reach the live server before the first lesson.
    if (!school.startMedia()) {
        std::fprintf(stderr, "the lesson media did not start: no lesson figures\n");
        school.stop();
        return 0;
    }
    if (qEnvironmentVariableIsEmpty("CLASSVUE_VLC_ARGS"))
        qputenv("CLASSVUE_VLC_ARGS", "--vout=xcb_x11 --aout=alsa --alsa-audio-device=null");
    SetLessonWindows(std::make_unique<AppLessonWindows>());
    ProcessEventsFor(5000);
    {
        Classvue window(1, user);
        window.show();
        ProcessEventsFor(2000);
        struct Kind {
            const char* name;
            const char* scheduleId;
            const char* control;
        };
        for (const Kind& kind : {Kind{"live", "1002", "InToClassBtn"}, Kind{"recorded", "1031", "WatchRecordBtn"}}) {
            std::vector<qint64> frames;
            long resident = -1;
            for (int i = 0; i < runs; ++i) {
                const LessonFigures figures = MeasureLesson(window, school, kind.scheduleId, kind.control);
                frames.push_back(figures.frameMs);
                resident = std::max(resident, figures.residentKiB);
                std::printf("%s lesson run %d: click to first frame %lld ms, resident with children %ld KiB "
                            "(this process alone %ld KiB)\n",
                            kind.name, i + 1, static_cast<long long>(figures.frameMs), figures.residentKiB,
                            ResidentKiB());
            }
            std::vector<qint64> fetches;
            for (int i = 0; i < runs; ++i) {
                QElapsedTimer clock;
                clock.start();
                const HttpResult entry = QLatin1String(kind.name) == QLatin1String("live")
                                             ? GetLiveEntry(QString::fromLatin1(kind.scheduleId), institution.uid)
                                             : GetRecordedVideo(QString::fromLatin1(kind.scheduleId), institution.uid);
                fetches.push_back(entry.ok ? clock.elapsed() : -1);
            }
            std::printf("%s lesson, median of %d runs: click to first frame %lld ms (entry request alone %lld ms); "
                        "largest resident memory with children %ld KiB\n",
                        kind.name, runs, static_cast<long long>(Median(frames)),
                        static_cast<long long>(Median(fetches)), resident);
        }
        std::printf("small class: not measured (the classroom window is not part of the program yet)\n");
        delete window.OpenPlayerWindow();
    }
    school.stop();
    return 0;
}
