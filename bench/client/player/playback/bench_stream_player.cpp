// bench_stream_player: the stream player beside bare libvlc with the same arguments
// and media options, on the school stand-in's live stream, recorded video (MP4)
// and HLS recording (the warm-up lesson's replay).
// Prints medians; asserts nothing. Needs an X server (xvfb-run -a).
#include "ApiVideoPlay.h"
#include "BareVlcPlayer.h"
#include "BenchClock.h"
#include "EventWaits.h"
#include "LibvlcUnderX.h"
#include "SchoolStandin.h"
#include "TestPicturePixels.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include <sys/resource.h>

namespace {

class Owner : public QObject {
    Q_OBJECT
public:
    bool playing = false;
public slots:
    void PlayStatus(mv::info::Play play_status)
    {
        if (play_status == mv::info::Play::Playing)
            playing = true;
    }
};

using bench::Median;
using bench::MsWhen;
using testsupport::RunEventsFor;

double cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// One player under measurement: ours through ApiVideoPlay, or the bare one.
struct Subject {
    std::function<void(const QString&)> play;
    std::function<void()> stop;
    std::function<void(float)> seek;
    std::function<qint64()> time;
    std::function<bool()> playing;
};

struct Startup {
    std::vector<double> playing;
    std::vector<double> frame;
};

void measureStart(Subject& s, QWidget& window, const QString& url, int timeoutMs, Startup& out)
{
    // The last run's picture stays in the window until the window is painted again:
    // without this the first look after Play would find it, not the new frame.
    window.repaint();
    QElapsedTimer clear;
    clear.start();
    MsWhen(
        clear, [&] { return !testPictureShown(window); }, 3000);  // the last run's picture is gone
    QElapsedTimer clock;
    clock.start();
    s.play(url);
    out.playing.push_back(MsWhen(clock, s.playing, timeoutMs));
    out.frame.push_back(MsWhen(
        clock, [&] { return testPictureShown(window); }, timeoutMs));
    s.stop();
    RunEventsFor(200);
}

double measureCpuPerSecond(Subject& s, const QString& url)
{
    QElapsedTimer clock;
    clock.start();
    s.play(url);
    MsWhen(clock, s.playing, 20000);
    RunEventsFor(1000);
    const double before = cpuMs();
    QElapsedTimer wall;
    wall.start();
    RunEventsFor(5000);
    const double perSecond = (cpuMs() - before) / (wall.elapsed() / 1e3);
    s.stop();
    RunEventsFor(200);
    return perSecond;
}

// Plays the recording and seeks forward and back, adding each seek's time to seeks.
void measureSeeks(Subject& s, const QString& url, int runs, qint64 lengthMs, std::vector<double>& seeks)
{
    QElapsedTimer start;
    start.start();
    s.play(url);
    MsWhen(start, s.playing, 10000);
    RunEventsFor(500);
    for (int i = 0; i < runs; ++i) {
        const float position = (i % 2 == 0) ? 0.7f : 0.2f;
        const qint64 target = qint64(position * lengthMs);
        QElapsedTimer clock;
        clock.start();
        s.seek(position);
        // libvlc reports the asked-for time at once; the seek is done when playback
        // has gone on from there (100 ms past the target).
        seeks.push_back(MsWhen(
            clock,
            [&] {
                const qint64 t = s.time();
                return t >= target + 100 && t < target + 2000;
            },
            5000));
        RunEventsFor(300);
    }
    s.stop();
    RunEventsFor(200);
}

void row(const char* what, double ours, double bare, const char* unit)
{
    const double ratio = bare > 0 ? ours / bare : 0;
    std::printf("%-38s %10.1f %10.1f %8.2f  %s\n", what, ours, bare, ratio, unit);
}

}  // namespace

int main(int argc, char** argv)
{
    testsupport::PrepareLibvlcUnderX();
    QApplication app(argc, argv);
    const int runs = argc > 1 ? qMax(1, atoi(argv[1])) : 10;

    school::SchoolStandin standin;
    if (!standin.Start() || !standin.StartMedia()) {
        std::fprintf(stderr, "bench_stream_player: the school stand-in's media did not start\n");
        return 1;
    }
    const QString live = standin.Media().LiveBaseUrl() + QStringLiteral("/live/1002");
    const QString recorded = standin.BaseUrl() + standin.Web().GetDemoData().FindLesson("1031")->recordedVideoPath;
    const QString hls = standin.BaseUrl() + standin.Web().GetDemoData().FindLesson("1023")->replay[0].videoPath;

    QWidget window;
    window.setAttribute(Qt::WA_NativeWindow);
    window.setStyleSheet(QStringLiteral("background: black"));
    window.resize(320, 240);
    window.show();
    RunEventsFor(500);
    const auto windowId = std::uint32_t(window.winId());

    Owner owner;
    ApiVideoPlay* player = ApiVideoPlay::Instance();
    player->SetOwner(&owner);
    Subject ours{
        [&](const QString& url) {
            owner.playing = false;
            player->Play(windowId, url);
        },
        [&] { player->Stop(); },
        [&](float p) { player->Seek(p); },
        [&] { return qint64(player->GetTime()); },
        [&] { return owner.playing; },
    };
    BareVlcPlayer bareVlc;
    Subject bare{
        [&](const QString& url) { bareVlc.play(windowId, url); },
        [&] { bareVlc.stop(); },
        [&](float p) { bareVlc.seek(p); },
        [&] { return qint64(bareVlc.time()); },
        [&] { return bareVlc.playing.load(); },
    };

    Startup oursRecorded, bareRecorded, oursLive, bareLive, oursHls, bareHls;
    // Interleaved, and in turn which one goes first, so load changes and what the
    // previous run leaves behind hit both alike.
    for (int i = 0; i < runs; ++i) {
        Subject& first = i % 2 == 0 ? ours : bare;
        Subject& second = i % 2 == 0 ? bare : ours;
        Startup& firstRecorded = i % 2 == 0 ? oursRecorded : bareRecorded;
        Startup& secondRecorded = i % 2 == 0 ? bareRecorded : oursRecorded;
        Startup& firstLive = i % 2 == 0 ? oursLive : bareLive;
        Startup& secondLive = i % 2 == 0 ? bareLive : oursLive;
        Startup& firstHls = i % 2 == 0 ? oursHls : bareHls;
        Startup& secondHls = i % 2 == 0 ? bareHls : oursHls;
        measureStart(first, window, recorded, 10000, firstRecorded);
        measureStart(second, window, recorded, 10000, secondRecorded);
        measureStart(first, window, hls, 10000, firstHls);
        measureStart(second, window, hls, 10000, secondHls);
        measureStart(first, window, live, 20000, firstLive);
        measureStart(second, window, live, 20000, secondLive);
    }
    const double oursCpuRecorded = measureCpuPerSecond(ours, recorded);
    const double bareCpuRecorded = measureCpuPerSecond(bare, recorded);
    const double oursCpuLive = measureCpuPerSecond(ours, live);
    const double bareCpuLive = measureCpuPerSecond(bare, live);
    // The seeks too in turns of two (forward, then back) for each player.
    std::vector<double> oursSeek, bareSeek, oursHlsSeek, bareHlsSeek;
    for (int i = 0; i < runs; ++i) {
        measureSeeks(i % 2 == 0 ? ours : bare, recorded, 2, 20000, i % 2 == 0 ? oursSeek : bareSeek);
        measureSeeks(i % 2 == 0 ? bare : ours, recorded, 2, 20000, i % 2 == 0 ? bareSeek : oursSeek);
        measureSeeks(i % 2 == 0 ? ours : bare, hls, 2, 20000, i % 2 == 0 ? oursHlsSeek : bareHlsSeek);
        measureSeeks(i % 2 == 0 ? bare : ours, hls, 2, 20000, i % 2 == 0 ? bareHlsSeek : oursHlsSeek);
    }

    std::printf("bench_stream_player: medians of %d runs (-1: timed out)\n", runs);
    std::printf("%-38s %10s %10s %8s\n", "", "ApiVideoPlay", "bare", "ratio");
    row("recorded: Play to Playing", Median(oursRecorded.playing), Median(bareRecorded.playing), "ms");
    row("recorded: Play to first frame", Median(oursRecorded.frame), Median(bareRecorded.frame), "ms");
    row("HLS: Play to Playing", Median(oursHls.playing), Median(bareHls.playing), "ms");
    row("HLS: Play to first frame", Median(oursHls.frame), Median(bareHls.frame), "ms");
    row("live: Play to Playing", Median(oursLive.playing), Median(bareLive.playing), "ms");
    row("live: Play to first frame", Median(oursLive.frame), Median(bareLive.frame), "ms");
    row("recorded: CPU per second of playback", oursCpuRecorded, bareCpuRecorded, "ms/s");
    row("live: CPU per second of playback", oursCpuLive, bareCpuLive, "ms/s");
    row("recorded: seek (to 100 ms played past it)", Median(oursSeek), Median(bareSeek), "ms");
    row("HLS: seek (to 100 ms played past it)", Median(oursHlsSeek), Median(bareHlsSeek), "ms");
    player->ReleaseWindow(windowId);
    return 0;
}

#include "bench_stream_player.moc"
