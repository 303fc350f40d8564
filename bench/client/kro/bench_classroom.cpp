// Classroom join figures of the classroom manager against the school stand-in:
//  - time from JoinClassroom to its completion ("Join classroom success": group
//    joined, board page loaded and ready in the render process, room entered); the
//    first join of the process also starts the browser engine and is shown apart,
//    then the median of the following joins (each quit again before the next);
//  - resident memory (VmRSS, and Pss) of this process plus every process below it
//    (the render processes) while joined;
//  - the classroom window: time from the window shown (and EnterClassroom) to the
//    board visible in the board area with the controls enabled, median of the
//    windows after the first, and the resident memory of the client with its
//    render processes in a class with three tiles (teacher, own, another student,
//    the other two with their cameras on).
// Prints the figures; asserts nothing about them.
#include "EventWaits.h"
#include "HeapArenas.h"
#include "KROManager.h"
#include "KroWindow.h"
#include "ProcessMemory.h"
#include "SchoolStandin.h"
#include "VideoRender.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

const std::string kStudent = "bench_student";
const std::string kTeacher = "bench_teacher";
const std::string kOther = "bench_other";

using testsupport::WaitUntil;

struct Outcome {
    bool done = false;
    int module = -1;
    int code = 0;
};

KROCallback Into(const std::shared_ptr<Outcome>& outcome)
{
    return [outcome](KROModule module, int32_t code, const std::string&) {
        outcome->done = true;
        outcome->module = module;
        outcome->code = code;
    };
}

qint64 Median(std::vector<qint64> values)
{
    std::sort(values.begin(), values.end());
    if (values.empty())
        return 0;
    return values.size() % 2 ? values[values.size() / 2]
                             : (values[values.size() / 2 - 1] + values[values.size() / 2]) / 2;
}

// The window has its board shown in the board area and its controls enabled.
bool WindowReady(KroWindow* window)
{
    SlatrixController* board = GetKROManager()->GetBoardController();
    QWidget* mic = window->findChild<QWidget*>(QStringLiteral("pBarSliderPlus"));
    QWidget* area = window->findChild<QWidget*>(QStringLiteral("whiteBoardWid"));
    return board != nullptr && board->GetBoardRenderView() != 0 && mic != nullptr && mic->isEnabled() &&
           area != nullptr && area->isVisible();
}

ClassEntryInfo Entry(school::SchoolStandin& standin, int32_t classId)
{
    ClassEntryInfo entry;
    entry.qvinInfo.userSig = standin.Classroom().MakeUserSig(kStudent);
    entry.qvinInfo.userID = kStudent;
    entry.qvinInfo.userName = "bench";
    entry.qvinInfo.roomID = std::to_string(classId);
    entry.qvinInfo.teacheUserID = kTeacher;
    return entry;
}

// Windows shown one after the other; prints the figures, false on a failure.
bool BenchWindows(school::SchoolStandin& standin, int windows)
{
    std::vector<qint64> times;
    for (int i = 0; i <= windows; ++i) {
        const int32_t classId = 8501 + i;
        const std::string group = std::to_string(classId);
        standin.Classroom().CreateGroup(kTeacher, group);
        QPointer<KroWindow> window =
            new KroWindow(QStringLiteral("uid"), QStringLiteral("bench"), Entry(standin, classId), QStringLiteral("1"),
                          QStringLiteral("18:00"), QStringLiteral("19:00"));
        QElapsedTimer timer;
        timer.start();
        window->show();
        window->EnterClassroom();
        if (!WaitUntil([&] { return window && WindowReady(window); }, 60000)) {
            std::fprintf(stderr, "window %d did not join\n", i);
            return false;
        }
        const qint64 ms = timer.elapsed();
        if (i > 0)
            times.push_back(ms);
        if (i == windows) {
            // A class with three tiles: the teacher's, the own and another student's.
            standin.Classroom().SignIn(kOther);
            standin.Classroom().JoinGroup(kOther, group);
            standin.Classroom().EnterRoom(kTeacher, static_cast<uint32_t>(classId));
            standin.Classroom().EnterRoom(kOther, static_cast<uint32_t>(classId));
            const QJsonObject names{{"type", "username"},
                                    {"to_user_id", "all"},
                                    {"user_list", QJsonArray{QJsonObject{{"user_id", QString::fromStdString(kTeacher)},
                                                                         {"is_video_active", true}},
                                                             QJsonObject{{"user_id", QString::fromStdString(kOther)},
                                                                         {"user_name", "other"},
                                                                         {"is_video_active", true}}}}};
            standin.Classroom().SendCustom(kTeacher, 2, group,
                                           QJsonDocument(names).toJson(QJsonDocument::Compact).toStdString());
            standin.Classroom().PublishCamera(kTeacher, true);
            standin.Classroom().PublishCamera(kOther, true);
            WaitUntil([&] { return window && window->findChildren<VideoRender*>().size() == 3; }, 10000);
            testsupport::RunEventsFor(2000);
            const bench::TreeMemory memory = bench::OwnTreeMemory();
            std::printf("classroom window, class with %d tiles: resident memory %ld KiB (%.1f MB; Pss %.1f MB) in "
                        "this process and %d processes below it\n",
                        window ? static_cast<int>(window->findChildren<VideoRender*>().size()) : 0, memory.residentKiB,
                        memory.residentKiB / 1024.0, memory.proportionalKiB / 1024.0, memory.processes);
            standin.Classroom().ExitRoom(kTeacher);
            standin.Classroom().ExitRoom(kOther);
        }
        window->close();
        if (!WaitUntil([&] { return window.isNull(); }, 20000)) {
            std::fprintf(stderr, "window %d did not close\n", i);
            return false;
        }
        WaitUntil([] { return GetKROManager()->GetBoardController() == nullptr; }, 5000);
    }
    const std::vector<qint64> sorted = [&] {
        auto copy = times;
        std::sort(copy.begin(), copy.end());
        return copy;
    }();
    std::printf("classroom window shown to board visible and controls enabled, median of %d windows: %lld ms "
                "(min %lld, max %lld)\n",
                windows, static_cast<long long>(Median(times)), static_cast<long long>(sorted.front()),
                static_cast<long long>(sorted.back()));
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    platform::LimitHeapArenas();  // as the program does
    QApplication app(argc, argv);
    const int joins = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;

    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    school::SchoolStandin standin;
    if (!standin.Start()) {
        std::fprintf(stderr, "the school stand-in did not start\n");
        return 1;
    }
    qputenv("CLASSVUE_CLASSROOM_ADDRESS", standin.ClassroomAddress().toUtf8());
    qputenv("CLASSVUE_BOARD_PAGE_HOST", standin.BaseUrl().toUtf8());
    standin.Classroom().SignIn(kTeacher);

    KROManager* manager = GetKROManager();
    manager->Init(1400000001, KROCallback());
    auto login = std::make_shared<Outcome>();
    manager->Login(kStudent, standin.Classroom().MakeUserSig(kStudent), Into(login));
    if (!WaitUntil([&] { return login->done; }, 10000) || login->code != 0) {
        std::fprintf(stderr, "sign-in failed\n");
        return 1;
    }

    std::vector<qint64> times;
    bench::TreeMemory joinedMemory;
    for (int i = 0; i <= joins; ++i) {
        KROClassroomOption option;
        option.classId = 8001 + i;
        option.openMic = true;
        standin.Classroom().CreateGroup(kTeacher, std::to_string(option.classId));
        auto join = std::make_shared<Outcome>();
        QElapsedTimer timer;
        timer.start();
        manager->JoinClassroom(option, Into(join));
        if (!WaitUntil([&] { return join->done; }, 60000) || join->code != 0) {
            std::fprintf(stderr, "join %d failed: module %d code %d\n", i, join->module, join->code);
            return 1;
        }
        const qint64 ms = timer.elapsed();
        if (i == 0)
            std::printf("first join (starts the browser engine): %lld ms\n", static_cast<long long>(ms));
        else
            times.push_back(ms);
        if (i == joins) {
            // Let the page settle before reading the memory of the joined classroom.
            testsupport::RunEventsFor(1000);
            joinedMemory = bench::OwnTreeMemory();
        }
        auto quit = std::make_shared<Outcome>();
        manager->QuitClassroom(false, Into(quit));
        WaitUntil([&] { return quit->done; }, 10000);
    }
    std::vector<qint64> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    const qint64 median = sorted.empty()      ? 0
                          : sorted.size() % 2 ? sorted[sorted.size() / 2]
                                              : (sorted[sorted.size() / 2 - 1] + sorted[sorted.size() / 2]) / 2;
    std::printf("join to completion, median of %d joins: %lld ms (min %lld, max %lld)\n", joins,
                static_cast<long long>(median), static_cast<long long>(sorted.front()),
                static_cast<long long>(sorted.back()));
    std::printf("resident memory while joined: %ld KiB (%.1f MB; Pss %.1f MB) in this process and %d processes "
                "below it\n",
                joinedMemory.residentKiB, joinedMemory.residentKiB / 1024.0, joinedMemory.proportionalKiB / 1024.0,
                joinedMemory.processes);

    auto logout = std::make_shared<Outcome>();
    manager->Logout(Into(logout));
    WaitUntil([&] { return logout->done; }, 5000);
    const bool windows = BenchWindows(standin, joins);
    manager->Uninit(KROCallback());
    standin.Stop();
    return windows ? 0 : 1;
}
