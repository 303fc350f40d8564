// Start-up figures of the Classvue client against the school stand-in:
//  - process start to the sign-in dialog shown (its first visible X window, found
//    with xdotool) and to the sign-in page loaded (the page's first request for
//    its answer, which its script sends once the document has run); beside them,
//    run for run, the same two figures of a bare Qt program showing a dialog with
//    one web view on the same page (bench_startup_bare_webview), the baseline;
//  - resident memory (VmRSS) of a process holding the main window built from the
//    demo data of the first demo student, before and after the window is shown;
//  - from that main window, through the program's lesson-entry glue: a click on a
//    live and on a recorded lesson's button to the first frame of its test picture
//    on the player's video surface, the entry request alone, and the resident
//    memory of the process with its child processes while the lesson plays;
//    beside them bare libvlc with the same arguments playing the entry's address
//    into a plain window, its first frame found the same way;
//  - a click on a small class's button to the board shown in the classroom window
//    with its controls enabled, and the memory of the process with its render
//    processes in the class.
// Memory is given as summed VmRSS and as summed Pss (shared pages split between
// the processes that map them; the sum of VmRSS counts the browser engine's and
// the media player's libraries once per process).
// Prints the figures; asserts nothing about them. Arguments: [runs] [start]; with
// "start" only the start-up figures are measured.
#include "AppLessonWindows.h"
#include "BareVlcPlayer.h"
#include "BenchClock.h"
#include "ClientProcess.h"
#include "Classvue.h"
#include "EventWaits.h"
#include "HeapArenas.h"
#include "JsonAnswer.h"
#include "KROManager.h"
#include "LessonEntryHook.h"
#include "LibvlcUnderX.h"
#include "ProcessMemory.h"
#include "Setting.h"
#include "SlatrixController.h"
#include "TestPicturePixels.h"
#include "WebServiceRequests.h"

#include "SchoolStandin.h"
#include "http/HttpServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSize>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const QString kAnswerPath = QStringLiteral("/wap/plLogin/answer");

using bench::Median;
using testsupport::RunEventsFor;
using testsupport::WaitUntil;

struct LessonFigures {
    qint64 frameMs = -1;
    bench::TreeMemory memory;
    QSize surface;  // the player's video surface
};

// Bare libvlc playing the address into a plain window of the player surface's
// size (libvlc draws, and the test picture is looked for, over as many pixels as in
// the player): play to the first frame of the test picture, found as for the player.
qint64 BareFirstFrame(BareVlcPlayer& bare, QWidget& surface, const QString& url)
{
    surface.show();
    RunEventsFor(300);
    QElapsedTimer clock;
    clock.start();
    bare.play(static_cast<std::uint32_t>(surface.winId()), url);
    const qint64 frame = WaitUntil([&] { return testPictureShown(surface); }, 30000) ? clock.elapsed() : -1;
    bare.stop();
    surface.hide();
    RunEventsFor(500);
    return frame;
}

struct ClassFigures {
    qint64 boardMs = -1;
    bench::TreeMemory memory;
};

// Clicks the small class's button and waits for the board in the classroom
// window with its controls enabled; then leaves the class.
ClassFigures MeasureSmallClass(Classvue& window, school::SchoolStandin& school, const char* scheduleId)
{
    ClassFigures figures;
    QWidget* row = window.LessonRow(scheduleId);
    auto* button = row ? row->findChild<QPushButton*>(QStringLiteral("InToClassBtn")) : nullptr;
    if (!button)
        return figures;
    QElapsedTimer clock;
    clock.start();
    button->click();
    QPointer<QWidget> classroom = window.OpenClassroomWindow();
    auto joined = [&] {
        if (!classroom)
            return false;
        SlatrixController* board = GetKROManager()->GetBoardController();
        auto* area = classroom->findChild<QWidget*>(QStringLiteral("whiteBoardWid"));
        auto* controls = classroom->findChild<QWidget*>(QStringLiteral("pBarSliderPlus"));
        return board && area && area->isVisible() && board->GetBoardRenderView() != 0 && controls &&
               controls->isEnabled();
    };
    if (WaitUntil([&] { return !classroom || joined(); }, 60000) && classroom)
        figures.boardMs = clock.elapsed();
    RunEventsFor(2000);
    figures.memory = bench::OwnTreeMemory(school.Media().ProcessIds());
    if (classroom)
        if (auto* leave = classroom->findChild<QPushButton*>(QStringLiteral("leaveBtn")))
            leave->click();
    WaitUntil([&] { return !classroom; }, 20000);
    RunEventsFor(1000);
    return figures;
}

// Clicks the lesson's control in the main window and waits for the test picture
// on the player's video surface.
LessonFigures MeasureLesson(Classvue& window, school::SchoolStandin& school, const char* scheduleId,
                            const char* control)
{
    LessonFigures figures;
    QWidget* row = window.LessonRow(scheduleId);
    auto* button = row ? row->findChild<QPushButton*>(QLatin1String(control)) : nullptr;
    if (!button)
        return figures;
    QElapsedTimer clock;
    clock.start();
    button->click();
    QWidget* player = window.OpenPlayerWindow();
    QWidget* surface = player ? player->findChild<QWidget*>(QStringLiteral("videoWidget")) : nullptr;
    if (surface && WaitUntil([&] { return testPictureShown(*surface); }, 30000))
        figures.frameMs = clock.elapsed();
    if (surface)
        figures.surface = surface->size();
    RunEventsFor(2000);
    figures.memory = bench::OwnTreeMemory(school.Media().ProcessIds());
    if (player)
        if (auto* back = player->findChild<QPushButton*>(QStringLiteral("returnCourseBtn")))
            back->click();
    RunEventsFor(500);
    return figures;
}

struct StartTimes {
    qint64 dialogMs = -1;
    qint64 pageMs = -1;
};

// Starts the program with a fresh user data folder and the school stand-in as its
// web service and measures until both figures are in; then kills it.
StartTimes MeasureStart(school::SchoolStandin& school, bool haveXdotool, const QString& path,
                        const QStringList& arguments)
{
    StartTimes times;
    QTemporaryDir dataHome;
    QTemporaryDir workDir;
    school.Http().ClearRequests();

    QProcess program;
    QElapsedTimer clock;
    clock.start();
    if (!testsupport::StartClient(program, path, arguments, {dataHome.path(), workDir.path(), school.BaseUrl()}))
        return times;
    const qint64 pid = program.processId();
    while (clock.elapsed() < 60000 && (times.dialogMs < 0 || times.pageMs < 0)) {
        if (times.pageMs < 0 && school.Http().RequestCount(kAnswerPath) > 0)
            times.pageMs = clock.elapsed();
        if (times.dialogMs < 0 && haveXdotool && !testsupport::VisibleWindows(pid).isEmpty())
            times.dialogMs = clock.elapsed();
        if (!haveXdotool && times.pageMs >= 0)
            break;
        QThread::msleep(2);
    }
    program.kill();
    program.waitForFinished(5000);
    return times;
}

// "<median> ms (<min>-<max>)" of the measured values.
std::string MedianAndSpread(std::vector<qint64> values)
{
    values.erase(std::remove(values.begin(), values.end(), -1), values.end());
    if (values.empty())
        return "not measured";
    const auto [least, most] = std::minmax_element(values.begin(), values.end());
    char text[96];
    std::snprintf(text, sizeof text, "%lld ms (%lld-%lld)", static_cast<long long>(Median(values)),
                  static_cast<long long>(*least), static_cast<long long>(*most));
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    platform::LimitHeapArenas();  // as the program does
    testsupport::PrepareLibvlcUnderX();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const bool startOnly = argc > 2 && QLatin1String(argv[2]) == QLatin1String("start");

    school::SchoolStandin school;
    if (!school.Start(0)) {
        std::fprintf(stderr, "the school stand-in did not start\n");
        return 1;
    }
    const bool haveXdotool = !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();

    // The client and the bare web-view dialog take turns, in alternating order, so
    // that both meet the same load of the machine.
    const QString signInPage = school.BaseUrl() + QStringLiteral("/wap/plLogin");
    std::vector<qint64> dialog;
    std::vector<qint64> page;
    std::vector<qint64> bareDialog;
    std::vector<qint64> barePage;
    for (int i = 0; i < runs; ++i) {
        StartTimes client;
        StartTimes bare;
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == (i % 2 == 0))
                client = MeasureStart(school, haveXdotool, QStringLiteral(CLASSVUE_PROGRAM), {});
            else
                bare = MeasureStart(school, haveXdotool, QStringLiteral(BARE_WEBVIEW_PROGRAM), {signInPage});
        }
        dialog.push_back(client.dialogMs);
        page.push_back(client.pageMs);
        bareDialog.push_back(bare.dialogMs);
        barePage.push_back(bare.pageMs);
        std::printf("run %d: sign-in dialog shown %lld ms, sign-in page loaded %lld ms; bare web-view dialog shown "
                    "%lld ms, its page loaded %lld ms\n",
                    i + 1, static_cast<long long>(client.dialogMs), static_cast<long long>(client.pageMs),
                    static_cast<long long>(bare.dialogMs), static_cast<long long>(bare.pageMs));
    }
    std::printf("median (least-most) of %d runs: sign-in dialog shown %s, sign-in page loaded %s%s\n", runs,
                MedianAndSpread(dialog).c_str(), MedianAndSpread(page).c_str(),
                haveXdotool ? "" : " (no xdotool: dialog time not measured)");
    std::printf("median (least-most) of %d runs: bare web-view dialog shown %s, its page loaded %s\n", runs,
                MedianAndSpread(bareDialog).c_str(), MedianAndSpread(barePage).c_str());
    if (startOnly) {
        school.Stop();
        return 0;
    }

    // The main window with the demo data, in this process.
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    qputenv("CLASSVUE_WEB_BASE_URL", school.BaseUrl().toUtf8());
    qputenv("CLASSVUE_SITE_BASE_URL", school.BaseUrl().toUtf8());
    const school::DemoData data = school.Web().GetDemoData();
    const auto& institution = data.students.front().institutions.front();
    const long before = bench::OwnResidentKiB();
    const HttpResult answer = GetUserScheduleList(institution.uid, nullptr);
    UserInfo user = JsonAnswer(answer.body.toByteArray().toStdString()).ParseUserInfo();
    user.uid = institution.uid.toStdString();
    user.jg_name = institution.jgName.toStdString();
    user.jg_id = institution.jgId.toStdString();
    long shown = -1;
    {
        Classvue window(1, user);
        window.show();
        RunEventsFor(3000);  // pictures and the live strip settle
        shown = bench::OwnResidentKiB();
        std::printf("main window: %zu courses; resident memory before %ld KiB, with the window %ld KiB "
                    "(+%ld KiB)\n",
                    user.courseInfo.size(), before, shown, shown - before);
    }

    // Entering lessons from the main window. The live publishers need a moment to
    // reach the live server before the first lesson.
    if (!school.StartMedia()) {
        std::fprintf(stderr, "the lesson media did not start: no lesson figures\n");
        school.Stop();
        return 0;
    }
    SetLessonEntryFactory(&MakeAppLessonEntry);
    qputenv("CLASSVUE_CLASSROOM_ADDRESS", school.ClassroomAddress().toUtf8());
    qputenv("CLASSVUE_BOARD_PAGE_HOST", school.BaseUrl().toUtf8());
    qputenv("CLASSVUE_RECORD_HOST", school.Record().Host().toUtf8());
    qputenv("CLASSVUE_CA_FILE", school.Record().CaFile().toUtf8());
    qputenv("CLASSVUE_NTP_SERVER", school.Ntp().Server().toUtf8());
    GetKROManager()->Init(static_cast<int32_t>(platform::CloudAppId().toLongLong()), KROCallback());
    RunEventsFor(5000);
    {
        Classvue window(1, user);
        window.show();
        RunEventsFor(2000);
        struct Kind {
            const char* name;
            const char* scheduleId;
            const char* control;
        };
        BareVlcPlayer bare;
        QWidget bareSurface;
        bareSurface.setAttribute(Qt::WA_NativeWindow);
        bareSurface.resize(694, 390);
        for (const Kind& kind : {Kind{"live", "1002", "InToClassBtn"}, Kind{"recorded", "1031", "WatchRecordBtn"}}) {
            const bool live = QLatin1String(kind.name) == QLatin1String("live");
            // The entry's address first, for bare libvlc; then the client's click and
            // bare libvlc take turns, run for run.
            std::vector<qint64> fetches;
            QString url;
            for (int i = 0; i < runs; ++i) {
                QElapsedTimer clock;
                clock.start();
                const HttpResult entry = live ? GetLiveEntry(QString::fromLatin1(kind.scheduleId), institution.uid)
                                              : GetRecordedVideo(QString::fromLatin1(kind.scheduleId), institution.uid);
                fetches.push_back(entry.ok ? clock.elapsed() : -1);
                const JsonAnswer parsed(entry.body.toByteArray().toStdString());
                url = QString::fromStdString(live ? parsed.ParseLiveEntry().videoInfo.rtmpPullUrl
                                                  : parsed.ParseRecordedVideo().url);
            }
            std::vector<qint64> frames;
            std::vector<qint64> bareFrames;
            bench::TreeMemory memory;
            for (int i = 0; i < runs; ++i) {
                const LessonFigures figures = MeasureLesson(window, school, kind.scheduleId, kind.control);
                frames.push_back(figures.frameMs);
                memory.residentKiB = std::max(memory.residentKiB, figures.memory.residentKiB);
                memory.proportionalKiB = std::max(memory.proportionalKiB, figures.memory.proportionalKiB);
                if (figures.surface.isValid())
                    bareSurface.resize(figures.surface);
                const qint64 bareFrame = url.isEmpty() ? -1 : BareFirstFrame(bare, bareSurface, url);
                bareFrames.push_back(bareFrame);
                std::printf("%s lesson run %d: click to first frame %lld ms (bare libvlc play to first frame %lld "
                            "ms), with children VmRSS %ld KiB, Pss %ld KiB (this process alone VmRSS %ld KiB)\n",
                            kind.name, i + 1, static_cast<long long>(figures.frameMs),
                            static_cast<long long>(bareFrame), figures.memory.residentKiB,
                            figures.memory.proportionalKiB, bench::OwnResidentKiB());
            }
            std::printf("%s lesson, median of %d runs: click to first frame %lld ms (entry request alone %lld ms; "
                        "bare libvlc play to first frame %lld ms); largest memory with children: VmRSS %ld KiB "
                        "(%.1f MB), Pss %ld KiB (%.1f MB)\n",
                        kind.name, runs, static_cast<long long>(Median(frames)),
                        static_cast<long long>(Median(fetches)), static_cast<long long>(Median(bareFrames)),
                        memory.residentKiB, memory.residentKiB / 1024.0, memory.proportionalKiB,
                        memory.proportionalKiB / 1024.0);
        }
        delete window.OpenPlayerWindow();
        RunEventsFor(1000);

        std::vector<qint64> boards;
        bench::TreeMemory classMemory;
        for (int i = 0; i < runs; ++i) {
            const ClassFigures figures = MeasureSmallClass(window, school, "1041");
            boards.push_back(figures.boardMs);
            classMemory.residentKiB = std::max(classMemory.residentKiB, figures.memory.residentKiB);
            classMemory.proportionalKiB = std::max(classMemory.proportionalKiB, figures.memory.proportionalKiB);
            std::printf("small class run %d: click to board shown %lld ms, with children VmRSS %ld KiB, Pss %ld KiB\n",
                        i + 1, static_cast<long long>(figures.boardMs), figures.memory.residentKiB,
                        figures.memory.proportionalKiB);
        }
        std::printf("small class, median of %d runs: click to board shown %lld ms (the first also starts the board "
                    "engine: %lld ms); largest memory with children: VmRSS %ld KiB (%.1f MB), Pss %ld KiB (%.1f MB)\n",
                    runs,
                    static_cast<long long>(Median(std::vector<qint64>(boards.begin() + (runs > 1), boards.end()))),
                    static_cast<long long>(boards.front()), classMemory.residentKiB, classMemory.residentKiB / 1024.0,
                    classMemory.proportionalKiB, classMemory.proportionalKiB / 1024.0);
    }
    GetKROManager()->Uninit(KROCallback());
    school.Stop();
    return 0;
}
