// bench_chat_flood: a classmate floods the chat room of a live lesson open in the
// player window, through the school stand-in's chat room, as fast as the service
// takes the messages: first many short ones, then long ones without a blank. A
// 10 ms timer on the GUI thread measures how late the thread answers; resident
// memory is read before, at the peak and after. Prints its figures; asserts
// nothing. Needs an X server (xvfb-run -a).
#include "CustomWheelListWidget.h"
#include "EventWaits.h"
#include "ImMessage.h"
#include "PlayerBenchFixture.h"
#include "ProcessMemory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include <time.h>

namespace {

constexpr char kLesson[] = "1002";
constexpr std::int64_t kRoom = 81002;
constexpr char kFlooder[] = "stu_flood";
constexpr int kTickMs = 10;
constexpr int kLongChars = 100000;

double residentMb()
{
    return bench::OwnResidentKiB() / 1024.0;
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
    PlayerBenchFixture::PrepareProcess();
    TimedApplication app(argc, argv);
    const int shortCount = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;
    const int longCount = argc > 2 ? std::max(0, std::atoi(argv[2])) : 50;
    PlayerBenchFixture fixture;
    if (!fixture.Start("bench_chat_flood"))
        return 1;
    school::SchoolStandin& standin = fixture.Standin();
    classroom::ClassroomService& service = standin.Classroom();
    // The flood's long texts are larger than the stand-in lets through by default:
    // the bench plays a chat service that passes them on.
    service.SetChatMessageLimit(1024 * 1024);
    service.EnterChatRoomAs(kRoom, kFlooder, "刷屏同学");

    // The lesson open as the main window opens it, its chat history shown.
    VideoPlayer* player = PlayerBenchFixture::NewPlayer(CourseTypeLive);
    bool ready = false;
    QObject::connect(player, &VideoPlayer::EmitReady, [&] { ready = true; });
    PlayerBenchFixture::Open(player, PlayerBenchFixture::LiveInfo(kLesson), kLesson, CourseTypeLive);
    if (!testsupport::WaitUntil([&] { return ready; }, 30000)) {
        std::fprintf(stderr, "bench_chat_flood: the chat history did not come\n");
        return 1;
    }
    testsupport::RunEventsFor(8000);  // the stream settles
    // The same measure without the flood: what the machine and the stream alone cost.
    LatenessProbe probe;
    probe.Start();
    testsupport::RunEventsFor(3000);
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
    const bool shown = testsupport::WaitUntil(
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

    testsupport::RunEventsFor(5000);  // what is freed settles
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
