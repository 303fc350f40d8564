// bench_chat_flood: a classmate floods the chat room of a live lesson open in the
// player window, through the school stand-in's chat room, as fast as the service
// takes the messages: first many short ones, then long ones without a blank. A
// 10 ms timer on the GUI thread measures how late the thread answers; resident
// memory is read before, at the peak and after. Prints its figures; asserts
// nothing. Needs an X server (xvfb-run -a).
#include "CustomWheelListWidget.h"
#include "HeapArenas.h"
#include "ImMessage.h"
#include "JsonAnswer.h"
#include "ProcessMemory.h"
#include "SchoolStandin.h"
#include "SettingsStore.h"
#include "VideoPlayer.h"
#include "WebServiceRequests.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include <time.h>

namespace {

constexpr char kUid[] = "20001";
constexpr char kName[] = "林小雨";
constexpr char kLesson[] = "1002";
constexpr std::int64_t kRoom = 81002;
constexpr char kFlooder[] = "stu_flood";
constexpr int kTickMs = 10;
constexpr int kLongChars = 100000;

double residentMb()
{
    return bench::OwnResidentKiB() / 1024.0;
}

// Runs the event loop until condition holds or timeoutMs passed; false on time-out.
bool runUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (condition() || clock.elapsed() > timeoutMs)
            loop.quit();
    });
    poll.start(20);
    if (!condition())
        loop.exec();
    return condition();
}

// The text of the newest chat line shown beside the video.
QString newestLine(VideoPlayer* player)
{
    auto* list = player->findChild<CustomWheelListWidget*>(QStringLiteral("chatListWid"));
    if (!list || list->count() == 0)
        return QString();
    auto* line = qobject_cast<ImMessage*>(list->itemWidget(list->item(list->count() - 1)));
    return line ? line->Message() : QString();
}

// How late a repeating 10 ms timer fires, worst case, while it runs.
class LatenessProbe {
public:
    LatenessProbe()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const double now = clock_.nsecsElapsed() / 1e6;
            if (now - last_ - kTickMs > worst_) {
                worst_ = now - last_ - kTickMs;
                worstAt_ = now;
            }
            last_ = now;
            if (++ticks_ % 10 == 0)
                peakMb_ = std::max(peakMb_, residentMb());
        });
        timer_.setTimerType(Qt::PreciseTimer);
    }
    void Start()
    {
        worst_ = 0;
        peakMb_ = residentMb();
        clock_.start();
        last_ = 0;
        timer_.start(kTickMs);
    }
    void Stop() { timer_.stop(); }
    double WorstMs() const { return worst_; }
    double WorstAtMs() const { return worstAt_; }
    double PeakMb() const { return peakMb_; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    double last_ = 0;
    double worst_ = 0;
    double worstAt_ = 0;
    double peakMb_ = 0;
    long ticks_ = 0;
};

double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Times every event the GUI thread delivers: the slowest one tells what made it late.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        if (depth_++ > 0) {
            const bool handled = QApplication::notify(receiver, event);
            --depth_;
            return handled;
        }
        QElapsedTimer clock;
        clock.start();
        const double cpuStart = ThreadCpuMs();
        const int type = event->type();
        const char* name = receiver->metaObject()->className();
        const bool handled = QApplication::notify(receiver, event);
        const double ms = clock.nsecsElapsed() / 1e6;
        if (ms > slowestMs) {
            slowestMs = ms;
            slowestCpuMs = ThreadCpuMs() - cpuStart;
            slowestType = type;
            slowestReceiver = name;
        }
        --depth_;
        return handled;
    }
    double slowestMs = 0;
    double slowestCpuMs = 0;
    int slowestType = 0;
    std::string slowestReceiver;

private:
    int depth_ = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    platform::LimitHeapArenas();  // as the program does
    XInitThreads();
    if (qEnvironmentVariableIsEmpty("CLASSVUE_VLC_ARGS"))
        qputenv("CLASSVUE_VLC_ARGS", "--vout=xcb_x11 --aout=alsa --alsa-audio-device=null");
    QTemporaryDir home;
    QTemporaryDir work;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qputenv("CLASSVUE_NIM_APP_KEY", "0123456789abcdef0123456789abcdef");
    qputenv("CLASSVUE_NIM_DB_KEY", "0123456789ab");
    TimedApplication app(argc, argv);
    const int shortCount = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;
    const int longCount = argc > 2 ? std::max(0, std::atoi(argv[2])) : 50;
    MakeAppDataFolder();
    QDir::setCurrent(work.path());

    school::SchoolStandin standin;
    if (!standin.start() || !standin.startMedia()) {
        std::fprintf(stderr, "bench_chat_flood: the stand-in or its media did not start\n");
        return 1;
    }
    classroom::ClassroomService& service = standin.classroom();
    service.SetChatAppKey("0123456789abcdef0123456789abcdef");
    // The flood's long texts are larger than the stand-in lets through by default:
    // the bench plays a chat service that passes them on.
    service.SetChatMessageLimit(1024 * 1024);
    qputenv("CLASSVUE_WEB_BASE_URL", standin.baseUrl().toUtf8());
    qputenv("CLASSVUE_CLASSROOM_ADDRESS", standin.classroomAddress().toUtf8());
    service.EnterChatRoomAs(kRoom, kFlooder, "刷屏同学");

    // The lesson open as the main window opens it, its chat history shown.
    auto* player = new VideoPlayer(ScheduleInfo(), kUid, kName, CourseTypeLive);
    bool ready = false;
    QObject::connect(player, &VideoPlayer::EmitReady, [&] { ready = true; });
    VideoPlayInfo info;
    info.entry = JsonAnswer(GetLiveEntry(QLatin1String(kLesson), QLatin1String(kUid)).body.toByteArray().toStdString())
                     .ParseLiveEntry();
    ScheduleInfo lesson;
    lesson.schedule_id = kLesson;
    lesson.title = "课";
    lesson.course_type = CourseTypeLive;
    player->SetLessonInfo(info, lesson, CourseTypeLive, kName);
    player->show();
    player->EnterChatRoom();
    player->StartPlay();
    if (!runUntil([&] { return ready; }, 30000)) {
        std::fprintf(stderr, "bench_chat_flood: the chat history did not come\n");
        return 1;
    }
    runUntil([] { return false; }, 8000);  // the stream settles
    // The same measure without the flood: what the machine and the stream alone cost.
    LatenessProbe probe;
    probe.Start();
    runUntil([] { return false; }, 3000);
    probe.Stop();
    const double idleWorstMs = probe.WorstMs();
    const double beforeMb = residentMb();

    // The classmate floods from a thread of its own while the GUI thread runs.
    probe.Start();
    app.slowestMs = 0;
    QElapsedTimer clock;
    clock.start();
    std::atomic<bool> sent{false};
    std::atomic<int> refused{0};
    std::atomic<double> shortSentAt{0};
    std::atomic<double> allSentAt{0};
    std::thread flooder([&] {
        for (int i = 0; i < shortCount; ++i)
            if (service.PostChatMessage(kRoom, kFlooder, 0, "刷屏 " + std::to_string(i)) != 200)
                ++refused;
        shortSentAt = clock.nsecsElapsed() / 1e6;
        for (int i = 0; i < longCount; ++i) {
            const char fill = i + 1 == longCount ? 'z' : 'x';
            if (service.PostChatMessage(kRoom, kFlooder, 0, std::string(kLongChars, fill)) != 200)
                ++refused;
        }
        allSentAt = clock.nsecsElapsed() / 1e6;
        sent = true;
    });
    const std::string last = longCount > 0 ? std::string() : "刷屏 " + std::to_string(shortCount - 1);
    const bool shown = runUntil(
        [&] {
            if (!sent)
                return false;
            const QString newest = newestLine(player);
            return longCount > 0 ? newest.startsWith(QLatin1Char('z')) : newest == QString::fromStdString(last);
        },
        1800000);
    const double shownAt = clock.nsecsElapsed() / 1e6;
    flooder.join();
    probe.Stop();

    runUntil([] { return false; }, 5000);  // what is freed settles
    const double afterMb = residentMb();

    std::printf("bench_chat_flood: %d short messages, then %d of %d characters, from one classmate\n", shortCount,
                longCount, kLongChars);
    std::printf("  short messages sent by %.0f ms, the long ones by %.0f ms; newest message shown after %.0f ms%s; "
                "%d posts refused by the service\n",
                shortSentAt.load(), allSentAt.load(), shownAt, shown ? "" : " (timed out: not shown)", refused.load());
    std::printf("  GUI thread worst lateness (10 ms timer): %.1f ms at %.0f ms (goal under 100 ms); %.1f ms in 3 s "
                "without the flood\n",
                probe.WorstMs(), probe.WorstAtMs(), idleWorstMs);
    std::printf("  slowest event during the flood: %.1f ms (%.1f ms on the CPU), type %d to a %s\n", app.slowestMs,
                app.slowestCpuMs, app.slowestType, app.slowestReceiver.c_str());
    std::printf("  resident memory: before %.1f MB, peak %.1f MB, after %.1f MB (%+.1f MB; goal within 50 MB)\n",
                beforeMb, std::max(probe.PeakMb(), afterMb), afterMb, afterMb - beforeMb);
    delete player;
    return 0;
}
