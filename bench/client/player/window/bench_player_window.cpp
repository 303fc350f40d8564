// bench_player_window: the lesson player window on the school stand-in. Prints
// medians; asserts nothing. Needs an X server (xvfb-run -a).
#include "BareVlcPlayer.h"
#include "BenchClock.h"
#include "EventWaits.h"
#include "PlayerBenchFixture.h"
#include "ProcessMemory.h"
#include "TestPicturePixels.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using bench::Median;
using bench::MsWhen;
using testsupport::RunEventsFor;
using Fixture = PlayerBenchFixture;

double residentMb()
{
    return bench::OwnResidentKiB() / 1024.0;
}

// Paints the screen black where the next window goes, so that a picture a closed
// window or a stopped player left on the X server is not taken for a new frame.
void blankScreen()
{
    QWidget blanker;
    blanker.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    blanker.setStyleSheet(QStringLiteral("background:black;"));
    blanker.setAutoFillBackground(true);
    blanker.setGeometry(QGuiApplication::primaryScreen()->geometry());
    blanker.show();
    testsupport::WaitUntil([&] { return !testPictureShown(blanker); }, 3000);
    RunEventsFor(50);
}

QWidget* surface(VideoPlayer* player)
{
    return player->findChild<QWidget*>(QStringLiteral("videoWidget"));
}

struct Run {
    double frame = -1;
    double history = -1;
};

// A new window from the entry record (fetched inside the measurement) to the first
// frame, as the main window opens one; for live lessons also to the chat history.
Run openNew(const char* id, int kind, bool keep, QPointer<VideoPlayer>& kept)
{
    Run run;
    blankScreen();
    QElapsedTimer clock;
    clock.start();
    VideoPlayer* player = Fixture::NewPlayer(kind);
    double readyAt = -1;
    // The connection writes into this frame: it must not outlive it (a kept window
    // goes on to further lessons).
    const QMetaObject::Connection ready =
        QObject::connect(player, &VideoPlayer::EmitReady, [&] { readyAt = clock.nsecsElapsed() / 1e6; });
    const VideoPlayInfo info = kind == CourseTypeRecorded ? Fixture::RecordedInfo(id) : Fixture::LiveInfo(id);
    Fixture::Open(player, info, id, kind);
    const bool live = kind != CourseTypeRecorded;
    QWidget* video = surface(player);
    run.frame = MsWhen(
        clock, [&] { return testPictureShown(*video); }, 30000);
    if (live) {
        MsWhen(
            clock, [&] { return readyAt >= 0; }, 30000);
        run.history = readyAt;
    }
    QObject::disconnect(ready);
    if (keep) {
        kept = player;
    } else {
        delete player;
        RunEventsFor(300);
    }
    return run;
}

double bareFirstFrame(BareVlcPlayer& bare, QWidget& window, const QString& url)
{
    window.hide();
    blankScreen();
    window.show();
    RunEventsFor(100);
    QElapsedTimer clock;
    clock.start();
    bare.play(uint32_t(window.winId()), url);
    const double frame = MsWhen(
        clock, [&] { return testPictureShown(window); }, 30000);
    bare.stop();
    RunEventsFor(300);
    return frame;
}

}  // namespace

int main(int argc, char** argv)
{
    PlayerBenchFixture::PrepareProcess();
    QApplication app(argc, argv);
    const int runs = argc > 1 ? qMax(1, atoi(argv[1])) : 10;
    PlayerBenchFixture fixture;
    if (!fixture.Start("bench_player_window"))
        return 1;
    school::SchoolStandin& standin = fixture.Standin();
    for (int i = 0; i < 20; ++i)
        standin.Classroom().PostChatMessage(81002, "tea_501", 0, "历史消息 " + std::to_string(i));

    // What the process holds before the first window: Qt, the stand-in's servers.
    const double baseline = residentMb();
    // The live publisher needs a moment to reach the server.
    QPointer<VideoPlayer> none;
    openNew("1002", CourseTypeLive, false, none);

    std::vector<double> liveFrame, liveHistory, recordedFrame, bareLive, bareRecorded, reuseFrame, reuseHistory;
    // One window reused from lesson to lesson: live 1002 and live 1021 in turn.
    QPointer<VideoPlayer> player;
    openNew("1002", CourseTypeLive, true, player);
    QElapsedTimer clock;
    double readyAt = -1;
    QObject::connect(player, &VideoPlayer::EmitReady, [&] { readyAt = clock.nsecsElapsed() / 1e6; });
    double rss = 0;
    for (int i = 0; i < runs; ++i) {
        const char* id = i % 2 == 0 ? "1021" : "1002";
        const int kind = i % 2 == 0 ? CourseTypeLiveInteract : CourseTypeLive;
        QWidget* video = surface(player);
        player->StopPlay();
        player->hide();
        blankScreen();
        readyAt = -1;
        clock.start();
        const VideoPlayInfo info = Fixture::LiveInfo(id);
        player->SetLessonInfo(info, Fixture::Lesson(id, kind), kind, Fixture::kName);
        player->SetPlayKind(kind);
        player->show();
        player->StartPlay();
        reuseFrame.push_back(MsWhen(
            clock, [&] { return testPictureShown(*video); }, 30000));
        MsWhen(
            clock, [&] { return readyAt >= 0; }, 30000);
        reuseHistory.push_back(readyAt);
        RunEventsFor(500);
        rss = std::max(rss, residentMb());
    }
    RunEventsFor(3000);
    rss = std::max(rss, residentMb());
    delete player;
    RunEventsFor(300);

    QWidget bareWindow;
    bareWindow.resize(800, 450);
    bareWindow.setAttribute(Qt::WA_NativeWindow);
    bareWindow.show();
    BareVlcPlayer bare;
    const QString liveUrl = standin.Media().LiveBaseUrl() + QStringLiteral("/live/1002");
    const QString recordedUrl = QString::fromStdString(Fixture::RecordedInfo("1031").recorded.url);
    for (int i = 0; i < runs; ++i) {
        const Run live = openNew("1002", CourseTypeLive, false, none);
        liveFrame.push_back(live.frame);
        liveHistory.push_back(live.history);
        recordedFrame.push_back(openNew("1031", CourseTypeRecorded, false, none).frame);
        bareLive.push_back(bareFirstFrame(bare, bareWindow, liveUrl));
        bareRecorded.push_back(bareFirstFrame(bare, bareWindow, recordedUrl));
    }
    bareWindow.hide();

    std::printf("bench_player_window: medians of %d runs in ms (-1: timed out)\n", runs);
    std::printf("  live     entry record to first frame: %8.1f   bare libvlc play to first frame: %8.1f\n",
                Median(liveFrame), Median(bareLive));
    std::printf("  recorded entry record to first frame: %8.1f   bare libvlc play to first frame: %8.1f\n",
                Median(recordedFrame), Median(bareRecorded));
    std::printf("  live     entry record to chat history shown: %8.1f\n", Median(liveHistory));
    std::printf("  reused window, live to live: first frame %8.1f, chat history %8.1f\n", Median(reuseFrame),
                Median(reuseHistory));
    std::printf("  resident memory while playing with the chat room open: %.1f MB (process), %.1f MB over the "
                "%.1f MB before the first window\n",
                rss, rss - baseline, baseline);
    return 0;
}
