// bench_player_window: the lesson player window on the school stand-in. Prints
// medians; asserts nothing. Needs an X server (xvfb-run -a).
#include "BareVlcPlayer.h"
#include "HeapArenas.h"
#include "JsonAnswer.h"
#include "ProcessMemory.h"
#include "SchoolStandin.h"
#include "SettingsStore.h"
#include "VideoPlayer.h"
#include "WebServiceRequests.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr char kUid[] = "20001";
constexpr char kName[] = "林小雨";

double waitUntil(const QElapsedTimer& clock, const std::function<bool()>& condition, int timeoutMs)
{
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return -1;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        QThread::usleep(500);
    }
    return clock.nsecsElapsed() / 1e6;
}

void pump(int ms)
{
    QElapsedTimer clock;
    clock.start();
    waitUntil(
        clock, [] { return false; }, ms);
}

bool frameDrawn(QWidget& widget)
{
    const QImage image = widget.screen()->grabWindow(widget.winId()).toImage();
    int colourful = 0;
    int total = 0;
    for (int y = 0; y < image.height(); y += 8)
        for (int x = 0; x < image.width(); x += 8, ++total) {
            const QColor c = image.pixelColor(x, y);
            if (c.hsvSaturation() > 120 && c.value() > 120)
                ++colourful;
        }
    return total > 0 && colourful > total * 3 / 10;
}

double median(std::vector<double> values)
{
    values.erase(std::remove(values.begin(), values.end(), -1.0), values.end());
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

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
    QElapsedTimer clock;
    clock.start();
    waitUntil(
        clock, [&] { return !frameDrawn(blanker); }, 3000);
    pump(50);
}

ScheduleInfo lesson(const char* id, int kind)
{
    ScheduleInfo info;
    info.schedule_id = id;
    info.title = "课";
    info.course_type = kind;
    return info;
}

VideoPlayInfo liveInfo(const char* id)
{
    VideoPlayInfo info;
    info.entry = JsonAnswer(GetLiveEntry(QLatin1String(id), QLatin1String(kUid)).body.toByteArray().toStdString())
                     .ParseLiveEntry();
    return info;
}

VideoPlayInfo recordedInfo(const char* id)
{
    VideoPlayInfo info;
    info.recorded =
        JsonAnswer(GetRecordedVideo(QLatin1String(id), QLatin1String(kUid)).body.toByteArray().toStdString())
            .ParseRecordedVideo();
    return info;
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
    auto* player = new VideoPlayer(ScheduleInfo(), kUid, kName, kind);
    double readyAt = -1;
    QObject::connect(player, &VideoPlayer::EmitReady, [&] { readyAt = clock.nsecsElapsed() / 1e6; });
    const VideoPlayInfo info = kind == CourseTypeRecorded ? recordedInfo(id) : liveInfo(id);
    player->SetLessonInfo(info, lesson(id, kind), kind, kName);
    player->show();
    player->EnterChatRoom();
    player->StartPlay();
    const bool live = kind != CourseTypeRecorded;
    QWidget* video = surface(player);
    run.frame = waitUntil(
        clock, [&] { return frameDrawn(*video); }, 30000);
    if (live) {
        waitUntil(
            clock, [&] { return readyAt >= 0; }, 30000);
        run.history = readyAt;
    }
    if (keep) {
        kept = player;
    } else {
        delete player;
        pump(300);
    }
    return run;
}

double bareFirstFrame(BareVlcPlayer& bare, QWidget& window, const QString& url)
{
    window.hide();
    blankScreen();
    window.show();
    pump(100);
    QElapsedTimer clock;
    clock.start();
    bare.play(uint32_t(window.winId()), url);
    const double frame = waitUntil(
        clock, [&] { return frameDrawn(window); }, 30000);
    bare.stop();
    pump(300);
    return frame;
}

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
    QApplication app(argc, argv);
    const int runs = argc > 1 ? qMax(1, atoi(argv[1])) : 10;
    MakeAppDataFolder();
    QDir::setCurrent(work.path());

    school::SchoolStandin standin;
    if (!standin.start() || !standin.startMedia()) {
        std::fprintf(stderr, "bench_player_window: the stand-in or its media did not start\n");
        return 1;
    }
    standin.classroom().SetChatAppKey("0123456789abcdef0123456789abcdef");
    qputenv("CLASSVUE_WEB_BASE_URL", standin.baseUrl().toUtf8());
    qputenv("CLASSVUE_CLASSROOM_ADDRESS", standin.classroomAddress().toUtf8());
    for (int i = 0; i < 20; ++i)
        standin.classroom().PostChatMessage(81002, "tea_501", 0, "历史消息 " + std::to_string(i));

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
        const VideoPlayInfo info = liveInfo(id);
        player->SetLessonInfo(info, lesson(id, kind), kind, kName);
        player->SetPlayKind(kind);
        player->show();
        player->StartPlay();
        reuseFrame.push_back(waitUntil(
            clock, [&] { return frameDrawn(*video); }, 30000));
        waitUntil(
            clock, [&] { return readyAt >= 0; }, 30000);
        reuseHistory.push_back(readyAt);
        pump(500);
        rss = std::max(rss, residentMb());
    }
    pump(3000);
    rss = std::max(rss, residentMb());
    delete player;
    pump(300);

    QWidget bareWindow;
    bareWindow.resize(800, 450);
    bareWindow.setAttribute(Qt::WA_NativeWindow);
    bareWindow.show();
    BareVlcPlayer bare;
    const QString liveUrl = standin.media().liveBaseUrl() + QStringLiteral("/live/1002");
    const QString recordedUrl = QString::fromStdString(recordedInfo("1031").recorded.url);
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
                median(liveFrame), median(bareLive));
    std::printf("  recorded entry record to first frame: %8.1f   bare libvlc play to first frame: %8.1f\n",
                median(recordedFrame), median(bareRecorded));
    std::printf("  live     entry record to chat history shown: %8.1f\n", median(liveHistory));
    std::printf("  reused window, live to live: first frame %8.1f, chat history %8.1f\n", median(reuseFrame),
                median(reuseHistory));
    std::printf("  resident memory while playing with the chat room open: %.1f MB (process), %.1f MB over the "
                "%.1f MB before the first window\n",
                rss, rss - baseline, baseline);
    return 0;
}
