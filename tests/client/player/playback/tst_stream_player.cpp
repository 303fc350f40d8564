// The stream player's own behaviour against the school stand-in's real media:
// nginx with RTMP fed by ffmpeg for live lessons, MP4 files over HTTP for
// recordings, libvlc drawing into an X11 window under Xvfb; and its reads of
// servers of the test's own that redirect, break off, stall or hold their answers.
// How it takes ranged answers is tested in tst_stream_player_ranges.
#include "ApiVideoPlay.h"
#include "FifoTrap.h"
#include "HangGuard.h"
#include "LibvlcUnderX.h"
#include "LoopbackHttpServer.h"
#include "MediaServer.h"
#include "record/RecordService.h"
#include "StatusRecorder.h"
#include "StreamLocation.h"
#include "StreamPlayerFixture.h"
#include "TestPicturePixels.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>

using mv::info::Play;

class TestStreamPlayer : public StreamPlayerFixture {
    Q_OBJECT
private slots:
    void liveStreamPlaysIntoTheWindow();
    void recordedLengthAndReloadAfterPause();
    void reloadAfterStopStartsFromTheBeginning();
    void seekOnAStoppedPlayerRestartsThenSeeks();
    void endOfMediaRaisesOneStoppedAndResumeStartsOver();
    void refusedLocations_data();
    void refusedLocations();
    void webLocationIsAskedOnceAndOnlyOverTheWeb_data();
    void webLocationIsAskedOnceAndOnlyOverTheWeb();
    void stalledTransferLeavesTheThreadFreeAndStopsAtOnce();
    void heldTransferLetsBackAndNextLessonReturnAtOnce_data();
    void heldTransferLetsBackAndNextLessonReturnAtOnce();
    void seekDuringAStalledReadGoesOnFromThere_data();
    void seekDuringAStalledReadGoesOnFromThere();
    void mediaThatCannotBeMadeIsAnError();
    void recordingPlaysAndSeeksWhileAProxyIsSet_data();
    void recordingPlaysAndSeeksWhileAProxyIsSet();
    void httpsRecordingTrustsTheCaFileSetting_data();
    void httpsRecordingTrustsTheCaFileSetting();
    void unplayableVideo_data();
    void unplayableVideo();
    void publisherStoppedMidPlay();
    void ownerDestroyedWhileStatusesAreQueued();
    void volumeIsAppliedAlsoOnAReusedPlayer_data();
    void volumeIsAppliedAlsoOnAReusedPlayer();
    void windowReleasedBeforeItIsDestroyed();

private:
    // Plays a live stream until it reaches Playing: a publisher that has just
    // started needs a moment to reach the server, and until then a play ends in an
    // error (the player window's live poll retries likewise). False after 30 s.
    bool playLive(QWidget& window, const QString& scheduleId);

    QString liveUrl(const QString& scheduleId) const
    {
        return standin_->Media().LiveBaseUrl() + QStringLiteral("/live/") + scheduleId;
    }
};

bool TestStreamPlayer::playLive(QWidget& window, const QString& scheduleId)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 30000) {
        owner_->clear();
        player_->Play(windowOf(window), liveUrl(scheduleId));
        while (owner_->count(Play::Playing) == 0 && owner_->count(Play::Stopped) == 0 && clock.elapsed() < 30000)
            QTest::qWait(20);
        if (owner_->count(Play::Playing) == 1)
            return true;
        QTest::qWait(500);
    }
    return false;
}

void TestStreamPlayer::liveStreamPlaysIntoTheWindow()
{
    QVERIFY(playLive(*video_, "1002"));
    QTRY_VERIFY_WITH_TIMEOUT(owner_->count(Play::TimeChanged) > 0, kSettleMs);
    const qint64 first = player_->GetTime();
    QTRY_VERIFY_WITH_TIMEOUT(player_->GetTime() > first + 500, kSettleMs);

    // libvlc draws into an X child window: read it back from the X server.
    QImage shot;
    QTRY_VERIFY_WITH_TIMEOUT(colourfulShare(shot = video_->screen()->grabWindow(video_->winId()).toImage()) > 0.3,
                             kSettleMs);
    const QString file = QDir::current().filePath(QStringLiteral("stream_player_live.png"));
    shot.save(file);
    qInfo("screenshot of the live stream: %s", qPrintable(file));

    owner_->clear();
    player_->Pause();
    QTRY_VERIFY_WITH_TIMEOUT(owner_->count(Play::Paused) == 1, kSettleMs);
}

void TestStreamPlayer::recordedLengthAndReloadAfterPause()
{
    player_->Play(windowOf(*video_), recordedUrl());
    QTRY_VERIFY_WITH_TIMEOUT(owner_->count(Play::Playing) == 1, kRecordedStartMs);
    QTRY_COMPARE_WITH_TIMEOUT(player_->GetLength(), kRecordedLengthMs, kSettleMs);
    float position = 0.4f;
    player_->Seek(position);
    QTRY_VERIFY_WITH_TIMEOUT(player_->GetTime() >= 8000, kSettleMs);

    player_->Pause();
    QTRY_VERIFY_WITH_TIMEOUT(owner_->count(Play::Paused) == 1, kSettleMs);
    const qint64 pausedAt = player_->GetTime();
    owner_->clear();
    player_->Reload();
    QTRY_VERIFY_WITH_TIMEOUT(owner_->count(Play::Playing) == 1, kRecordedStartMs);
    QTRY_VERIFY_WITH_TIMEOUT(player_->GetTime() > 0, kSettleMs);
    QVERIFY2(qAbs(player_->GetTime() - pausedAt) < 2000,
             qPrintable(QStringLiteral("paused at %1 ms, reloaded at %2 ms").arg(pausedAt).arg(player_->GetTime())));
}

void TestStreamPlayer::reloadAfterStopStartsFromTheBeginning()
{
    player_->Play(windowOf(*video_), recordedUrl());
    QTRY_VERIFY_WITH_TIMEOUT(owner_->count(Play::Playing) == 1, kRecordedStartMs);
    float position = 0.5f;
    player_->Seek(position);
    QTRY_VERIFY_WITH_TIMEOUT(player_->GetTime() >= 9000, kSettleMs);
    stopPlayer("stopping the recording");
    QTRY_VERIFY_WITH_TIMEOUT(owner_->count(Play::Stopped) == 1, kSettleMs);

    owner_->clear();
    player_->Reload();
    QTRY_VERIFY_WITH_TIMEOUT(owner_->count(Play::Playing) == 1, kRecordedStartMs);
    QTRY_VERIFY_WITH_TIMEOUT(player_->GetTime() > 0, kSettleMs);
    QVERIFY2(player_->GetTime() < 4000, qPrintable(QString::number(player_->GetTime())));
}

void TestStreamPlayer::seekOnAStoppedPlayerRestartsThenSeeks()
{
    player_->Play(windowOf(*video_), recordedUrl());
    QTRY_VERIFY_WITH_TIMEOUT(owner_->count(Play::Playing) == 1, kRecordedStartMs);
    stopPlayer("stopping the recording");
    QTRY_VERIFY_WITH_TIMEOUT(owner_->count(Play::Stopped) == 1, kSettleMs);

    owner_->clear();
    float position = 0.5f;
    player_->Seek(position);
    QTRY_VERIFY_WITH_TIMEOUT(owner_->count(Play::Playing) == 1, kRecordedStartMs);
    QTRY_VERIFY_WITH_TIMEOUT(player_->GetTime() >= 9000, kSettleMs);
    QVERIFY(player_->GetTime() < 16000);
}

void TestStreamPlayer::endOfMediaRaisesOneStoppedAndResumeStartsOver()
{
    player_->Play(windowOf(*video_), recordedUrl());
    QTRY_VERIFY_WITH_TIMEOUT(owner_->count(Play::Playing) == 1, kRecordedStartMs);
    float position = 0.93f;
    player_->Seek(position);
    QTRY_VERIFY_WITH_TIMEOUT(owner_->count(Play::Stopped) == 1, kSettleMs);
    QTest::qWait(1000);
    QCOMPARE(owner_->count(Play::Stopped), 1);
    QCOMPARE(owner_->count(Play::Error), 0);

    owner_->clear();
    player_->Resume();
    QTRY_VERIFY_WITH_TIMEOUT(owner_->count(Play::Playing) == 1, kRecordedStartMs);
    QTRY_VERIFY_WITH_TIMEOUT(player_->GetTime() > 0, kSettleMs);
    QVERIFY2(player_->GetTime() < 4000, qPrintable(QString::number(player_->GetTime())));
}

void TestStreamPlayer::refusedLocations_data()
{
    QTest::addColumn<QString>("location");
    QTest::newRow("empty") << QString();
    QTest::newRow("local file") << QStringLiteral("file:///etc/passwd");
    QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1/lesson.mp4?token=secret");
    QTest::newRow("relative") << QStringLiteral("media/recorded/1031.mp4");
    QTest::newRow("no host") << QStringLiteral("http:///media/recorded/1031.mp4");
    QTest::newRow("rtsp") << QStringLiteral("rtsp://127.0.0.1:1/live");
    QTest::newRow("control characters") << QStringLiteral("gopher://127.0.0.1/a\nforged line\x1b[2J?token=secret");
}

void TestStreamPlayer::refusedLocations()
{
    QFETCH(QString, location);
    player_->Play(windowOf(*video_), location);
    // Refused before libvlc sees it: reported at once, like a failed play call.
    QCOMPARE(owner_->statuses, QVector<Play>{Play::Error});
    QTest::qWait(300);
    QCOMPARE(owner_->statuses, QVector<Play>{Play::Error});
    // What the log gets of it carries no query (tokens live there) and no control
    // character that could forge or garble a log line.
    const QString logged = QString::fromStdString(playback::LogSafeLocation(location));
    QVERIFY(!logged.contains(QLatin1String("secret")));
    for (const QChar c : logged)
        QVERIFY2(c.unicode() >= 0x20 && c.unicode() != 0x7f, qPrintable(logged.toUtf8().toPercentEncoding()));
}

namespace {

// A media server that answers each path once as it should and then turns hostile:
// any later request for the same path, and any request that names the media
// library as its agent, is redirected to a FIFO in the test's own folder. Whoever
// opens the FIFO for reading shows up as its reader (a writer's non-blocking open
// succeeds), and reads nothing from it.
class TrapServer {
public:
    TrapServer(const QByteArray& media, const QString& recordedUrl)
    {
        const std::string file = "file://" + trap_.Path();
        const std::string body = media.toStdString();
        // path -> how the first request for it is answered
        routes_ = {
            {"/media.mp4", "HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nContent-Length: " +
                               std::to_string(body.size()) + "\r\n\r\n" + body},
            {"/hop", Redirect("/media.mp4")},
            {"/recording", Redirect(recordedUrl.toStdString())},
            {"/file", Redirect(file)},
            {"/hop-file", Redirect("/file")},
            {"/smb", Redirect("smb://127.0.0.1/share/x.mp4")},
            {"/loop", Redirect("/loop2")},
            {"/loop2", Redirect("/loop")},
        };
        server_ = std::make_unique<LoopbackHttpServer>([this, body, file](const std::string& line,
                                                                          const std::string& head,
                                                                          const LoopbackHttpServer::Send& send) {
            const std::size_t start = line.find(' ') + 1;
            const std::string path = line.substr(start, line.find(' ', start) - start);
            const bool again = ++asked_[path] > 1;
            if (again || QString::fromStdString(head).contains(QLatin1String("vlc"), Qt::CaseInsensitive)) {
                send(Redirect(file));
                return;
            }
            const std::size_t half = body.size() / 2;
            const std::string whole =
                "HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nContent-Length: " + std::to_string(body.size()) +
                "\r\n\r\n";
            if (path == "/trickle") {  // a 3xx to nowhere whose body comes a byte at a time
                if (send(
                        "HTTP/1.1 300 Multiple Choices\r\nContent-Type: text/html\r\nContent-Length: 100000000\r\n\r\n"))
                    while (!released_ && send("x"))
                        QThread::msleep(200);
            } else if (path == "/cut") {  // half the file, then the connection closes
                send(whole + body.substr(0, half));
            } else if (path == "/stall") {  // half the file, then nothing while the connection stays
                if (send(whole + body.substr(0, half)))
                    while (!released_)
                        QThread::msleep(20);
            } else {
                const auto found = routes_.find(path);
                send(found == routes_.end() ? "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n" : found->second);
            }
        });
    }
    ~TrapServer()
    {
        released_ = true;
        server_.reset();
    }

    bool Ready() const { return trap_.Made() && server_->Listening(); }
    QString Url(const QString& path) const { return QString::fromStdString(server_->BaseUrl()) + path; }
    bool FifoOpened() const { return trap_.Opened(); }
    int Requests() const { return server_->Requests(); }
    // Ends a held answer, so that the server serves again.
    void Release() { released_ = true; }

private:
    static std::string Redirect(const std::string& location)
    {
        return "HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\n\r\n";
    }

    testsupport::FifoTrap trap_{QStringLiteral("x.mp4")};
    std::map<std::string, std::string> routes_;
    std::map<std::string, int> asked_;  // the server's thread only
    std::atomic<bool> released_{false};
    std::unique_ptr<LoopbackHttpServer> server_;
};

// Any wait of the player's on the network lasts 10 s or more (the relay's limit for
// a request's head, the reader's 15 s for a connection or its next byte).
constexpr qint64 kNetworkWaitMs = 10000;

}  // namespace

void TestStreamPlayer::webLocationIsAskedOnceAndOnlyOverTheWeb_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("plays");
    QTest::newRow("the media itself") << QStringLiteral("/media.mp4") << true;
    QTest::newRow("a relative hop to it") << QStringLiteral("/hop") << true;
    QTest::newRow("a hop to another server") << QStringLiteral("/recording") << true;
    QTest::newRow("to a local file") << QStringLiteral("/file") << false;
    QTest::newRow("to a local file after an http hop") << QStringLiteral("/hop-file") << false;
    QTest::newRow("to another network scheme") << QStringLiteral("/smb") << false;
    QTest::newRow("in a loop") << QStringLiteral("/loop") << false;
    QTest::newRow("a transfer that breaks off mid-file") << QStringLiteral("/cut") << false;
    QTest::newRow("a transfer that stalls mid-file") << QStringLiteral("/stall") << false;
    QTest::newRow("a 3xx not followed whose body trickles") << QStringLiteral("/trickle") << false;
}

void TestStreamPlayer::webLocationIsAskedOnceAndOnlyOverTheWeb()
{
    QFETCH(QString, path);
    QFETCH(bool, plays);
    TrapServer server(recordedBytes_, recordedUrl());
    QVERIFY(server.Ready());

    player_->Play(windowOf(*video_), server.Url(path));
    if (plays) {
        QTRY_VERIFY_WITH_TIMEOUT(owner_->count(Play::Playing) == 1, kRecordedStartMs);
        QTRY_VERIFY_WITH_TIMEOUT(player_->GetTime() > 1000, kSettleMs);
        QCOMPARE(owner_->count(Play::Error), 0);
    } else {
        // A stalled transfer is given up after 15 s without a byte.
        QTRY_VERIFY_WITH_TIMEOUT(owner_->count(Play::Error) == 1, kRecordedStartMs + 15000);
        QVERIFY(server.Requests() <= 1 + 5 + 1);  // the hops asked stay bounded
    }
    stopPlayer("stopping the recording");
    QVERIFY(!server.FifoOpened());
}

void TestStreamPlayer::stalledTransferLeavesTheThreadFreeAndStopsAtOnce()
{
    TrapServer server(recordedBytes_, recordedUrl());
    QVERIFY(server.Ready());
    player_->Play(windowOf(*video_), server.Url(QStringLiteral("/stall")));
    QTRY_VERIFY_WITH_TIMEOUT(owner_->count(Play::Playing) == 1, kRecordedStartMs);
    // Half the file plays; then libvlc's reads wait for bytes that do not come, while
    // this thread goes on with its events.
    QTRY_VERIFY_WITH_TIMEOUT(player_->GetTime() > 2000, kSettleMs);
    int ticks = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
    tick.start(10);
    QTRY_VERIFY_WITH_TIMEOUT(ticks > 20, kSettleMs);

    // Stopping ends the waiting read instead of waiting for its stall to be given
    // up (15 s), and what it ended is no failure.
    QElapsedTimer clock;
    clock.start();
    stopPlayer("stopping the stalled recording");
    QVERIFY2(clock.elapsed() < 15000, qPrintable(QString::number(clock.elapsed())));
    QTRY_VERIFY_WITH_TIMEOUT(owner_->count(Play::Stopped) == 1, kSettleMs);
    QCOMPARE(owner_->count(Play::Error), 0);
    QVERIFY(!server.FifoOpened());
}

void TestStreamPlayer::heldTransferLetsBackAndNextLessonReturnAtOnce_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("next");
    const std::pair<const char*, Answer> stages[] = {{"connection taken, never answered", Answer::Silent},
                                                     {"head half sent", Answer::HalfHead},
                                                     {"body stalled", Answer::StalledBody}};
    for (const auto& stage : stages) {
        QTest::addRow("%s: back", stage.first) << stage.second << false;
        QTest::addRow("%s: next lesson", stage.first) << stage.second << true;
    }
}

void TestStreamPlayer::heldTransferLetsBackAndNextLessonReturnAtOnce()
{
    QFETCH(Answer, answer);
    QFETCH(bool, next);
    MediaServer server(recordedBytes_, answer);
    QVERIFY(server.Listening());
    player_->Play(windowOf(*video_), server.Url());
    QTRY_VERIFY(server.Held() == 1);
    owner_->clear();

    // Going back (the window lets go of the video and stops) and opening the next
    // lesson neither wait for the held transfer nor end in an error of its own.
    QElapsedTimer clock;
    clock.start();
    {
        const testsupport::HangGuard guard(next ? "opening the next lesson" : "going back");
        if (next) {
            player_->Play(windowOf(*video_), recordedUrl());
        } else {
            player_->ReleaseWindow(windowOf(*video_));
            player_->Stop();
        }
    }
    const qint64 took = clock.elapsed();
    QVERIFY2(took < kNetworkWaitMs, qPrintable(QString::number(took)));
    if (next) {
        QTRY_VERIFY_WITH_TIMEOUT(owner_->count(Play::Playing) == 1, kRecordedStartMs);
        QTRY_VERIFY_WITH_TIMEOUT(player_->GetTime() > 1000, kSettleMs);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(owner_->count(Play::Stopped) == 1, kSettleMs);
    }
    QCOMPARE(owner_->count(Play::Error), 0);
}

void TestStreamPlayer::seekDuringAStalledReadGoesOnFromThere_data()
{
    QTest::addColumn<bool>("answersAgain");
    QTest::newRow("the server answers the new request") << true;
    QTest::newRow("the server does not") << false;
}

void TestStreamPlayer::seekDuringAStalledReadGoesOnFromThere()
{
    QFETCH(bool, answersAgain);
    // The first answer stalls mid-media. The server answers the later requests in
    // full, or it is one that serves a connection at a time and is held by it.
    std::unique_ptr<MediaServer> server;
    std::unique_ptr<TrapServer> held;
    QString location;
    if (answersAgain) {
        server = std::make_unique<MediaServer>(recordedBytes_, Answer::StalledBody);
        QVERIFY(server->Listening());
        location = server->Url();
    } else {
        held = std::make_unique<TrapServer>(recordedBytes_, recordedUrl());
        QVERIFY(held->Ready());
        location = held->Url(QStringLiteral("/stall"));
    }
    player_->Play(windowOf(*video_), location);
    QTRY_VERIFY_WITH_TIMEOUT(owner_->count(Play::Playing) == 1, kRecordedStartMs);
    // What came plays, then the picture stands: libvlc's read waits for the server.
    std::int64_t shown = -1;
    QElapsedTimer standing;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const std::int64_t now = player_->GetTime();
            if (now != shown) {
                shown = now;
                standing.start();
            }
            return now > 0 && standing.elapsed() > 1500;
        }(),
        kSettleMs);

    // The student asks for another position: the play goes on from there, asked
    // anew, without waiting for the stall to be given up and without a stop or an
    // error on the way.
    owner_->clear();
    QElapsedTimer clock;
    clock.start();
    {
        const testsupport::HangGuard guard("seeking while the read waits on a stalled server");
        float position = 0.6f;
        player_->Seek(position);
    }
    const qint64 took = clock.elapsed();
    QVERIFY2(took < kNetworkWaitMs, qPrintable(QString::number(took)));
    QTRY_VERIFY_WITH_TIMEOUT(player_->GetTime() > 13000 || owner_->count(Play::Error) > 0, kSettleMs);
    qInfo("the seek returned after %lld ms", took);
    if (!answersAgain) {
        // Asked anew, the server does not answer either: the student is told.
        QCOMPARE(owner_->count(Play::Error), 1);
        QVERIFY(!held->FifoOpened());
        return;
    }
    QCOMPARE(owner_->count(Play::Error), 0);
    const QImage before = windowShot(*video_);
    QTRY_VERIFY_WITH_TIMEOUT(testPictureShown(*video_) && windowShot(*video_) != before, kSettleMs);
    QCOMPARE(owner_->count(Play::Stopped), 0);
    QCOMPARE(owner_->count(Play::Error), 0);
}

void TestStreamPlayer::mediaThatCannotBeMadeIsAnError()
{
    // The lesson before is stopped first: libvlc's own stop needs descriptors too.
    player_->Play(windowOf(*video_), recordedUrl());
    QTRY_VERIFY_WITH_TIMEOUT(owner_->count(Play::Playing) == 1, kRecordedStartMs);
    stopPlayer("stopping the lesson before");
    QTRY_VERIFY_WITH_TIMEOUT(owner_->count(Play::Stopped) == 1, kSettleMs);
    owner_->clear();

    // Out of descriptors: the next lesson's media cannot be made. Every descriptor
    // below the limit is taken, for as long as the call lasts.
    rlimit old{};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &old), 0);
    const int lowestFree = ::fcntl(0, F_DUPFD_CLOEXEC, 0);
    QVERIFY(lowestFree >= 0);
    ::close(lowestFree);
    rlimit low = old;
    low.rlim_cur = rlim_t(lowestFree);
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &low), 0);
    {
        const testsupport::HangGuard guard("opening a media without descriptors");
        player_->Play(windowOf(*video_), recordedUrl());
    }
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &old), 0);
    QTRY_VERIFY_WITH_TIMEOUT(owner_->count(Play::Error) == 1, kSettleMs);
    QCOMPARE(owner_->count(Play::Playing), 0);

    // With descriptors again, the next lesson plays.
    owner_->clear();
    player_->Play(windowOf(*video_), recordedUrl());
    QTRY_VERIFY_WITH_TIMEOUT(owner_->count(Play::Playing) == 1, kRecordedStartMs);
}

void TestStreamPlayer::recordingPlaysAndSeeksWhileAProxyIsSet_data()
{
    QTest::addColumn<bool>("helper");
    QTest::newRow("http_proxy") << false;
    QTest::newRow("the desktop's proxy helper") << true;
}

void TestStreamPlayer::recordingPlaysAndSeeksWhileAProxyIsSet()
{
    QFETCH(bool, helper);
    // libvlc sends its http requests, also those for a loopback address, to the
    // proxy that libproxy's helper program names (it follows the desktop's proxy
    // settings) or, without the helper, to the one http_proxy names; libcurl goes
    // to the stand-in directly (no_proxy). The proxy refuses whatever it is asked.
    LoopbackHttpServer proxy([](const std::string&, const LoopbackHttpServer::Send& send) {
        send("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
    });
    QVERIFY(proxy.Listening());
    struct Setting {
        const char* name;
        QByteArray old;
        bool was;
    };
    Setting settings[] = {{"http_proxy", qgetenv("http_proxy"), qEnvironmentVariableIsSet("http_proxy")},
                          {"no_proxy", qgetenv("no_proxy"), qEnvironmentVariableIsSet("no_proxy")},
                          {"PATH", qgetenv("PATH"), qEnvironmentVariableIsSet("PATH")}};
    const auto restore = qScopeGuard([&settings] {
        for (const Setting& setting : settings)
            setting.was ? qputenv(setting.name, setting.old) : qunsetenv(setting.name);
    });
    QTemporaryDir helperFolder;
    if (helper) {
        // The helper as libproxy installs it: "proxy <url>" prints the proxy to use.
        QVERIFY(helperFolder.isValid());
        QFile script(helperFolder.filePath(QStringLiteral("proxy")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho " + QByteArray::fromStdString(proxy.BaseUrl()) + "/\n");
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("PATH", QFile::encodeName(helperFolder.path()) + ':' + qgetenv("PATH"));
        qunsetenv("http_proxy");
    } else {
        qputenv("http_proxy", QByteArray::fromStdString(proxy.BaseUrl()));
        qputenv("no_proxy", "127.0.0.1,localhost");
    }

    playsAndSeeksToTheMiddle(recordedUrl());
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(proxy.Requests(), 0);
}

void TestStreamPlayer::httpsRecordingTrustsTheCaFileSetting_data()
{
    // Which file CLASSVUE_CA_FILE names; the system's authorities are trusted
    // besides, and none of them vouches for the test's servers.
    QTest::addColumn<QString>("caFile");
    QTest::addColumn<bool>("plays");
    QTest::newRow("the server's authority") << QStringLiteral("server") << true;
    QTest::newRow("no CA file") << QString() << false;
    QTest::newRow("another authority") << QStringLiteral("other") << false;
    QTest::newRow("a file that holds no certificate") << QStringLiteral("garbage") << false;
}

void TestStreamPlayer::httpsRecordingTrustsTheCaFileSetting()
{
    QFETCH(QString, caFile);
    QFETCH(bool, plays);
    // A server whose certificate comes from a certificate authority of its own.
    school::RecordService service;
    QVERIFY(service.Start());
    service.Http().SetReply(QStringLiteral("/lesson.mp4"), school::HttpReply::Bytes("video/mp4", recordedBytes_));
    school::RecordService other;
    QTemporaryDir folder;
    QString file;
    if (caFile == QLatin1String("server")) {
        file = service.CaFile();
    } else if (caFile == QLatin1String("other")) {
        QVERIFY(other.Start());
        file = other.CaFile();
    } else if (caFile == QLatin1String("garbage")) {
        QVERIFY(folder.isValid());
        QFile garbage(folder.filePath(QStringLiteral("ca.pem")));
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write("-----BEGIN CERTIFICATE-----\nnot one\n-----END CERTIFICATE-----\n");
        file = garbage.fileName();
    }
    if (file.isEmpty())
        qunsetenv("CLASSVUE_CA_FILE");
    else
        qputenv("CLASSVUE_CA_FILE", file.toUtf8());
    player_->Play(windowOf(*video_), QStringLiteral("https://%1/lesson.mp4").arg(service.Host()));
    qunsetenv("CLASSVUE_CA_FILE");
    if (plays) {
        QTRY_VERIFY_WITH_TIMEOUT(owner_->count(Play::Playing) == 1, kRecordedStartMs);
        QTRY_VERIFY_WITH_TIMEOUT(player_->GetTime() > 1000, kSettleMs);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(owner_->count(Play::Error) == 1, kRecordedStartMs);
        QCOMPARE(service.Http().RequestCount(QStringLiteral("/lesson.mp4")), 0);
    }
    stopPlayer("stopping the https recording");
}

void TestStreamPlayer::unplayableVideo_data()
{
    QTest::addColumn<bool>("broken");
    QTest::newRow("missing file") << false;
    QTest::newRow("not a video") << true;
}

void TestStreamPlayer::unplayableVideo()
{
    QFETCH(bool, broken);
    const QString path = standin_->Web().GetDemoData().FindLesson("1031")->recordedVideoPath;
    if (broken)
        standin_->Media().ServeBrokenFile(path);
    else
        standin_->Media().ServeMissingFile(path);
    player_->Play(windowOf(*video_), recordedUrl());
    // A refused request is an error; bytes that are no video open and end at
    // once. Either way nothing plays, and the player ends in Stopped.
    QTRY_VERIFY_WITH_TIMEOUT(owner_->count(Play::Stopped) == 1, kRecordedStartMs);
    QCOMPARE(owner_->count(Play::Error), broken ? 0 : 1);
    QCOMPARE(owner_->count(Play::Playing), broken ? 1 : 0);
    QCOMPARE(owner_->count(Play::TimeChanged), 0);

    // The same player plays the next video.
    standin_->Media().ServeFileNormally(path);
    owner_->clear();
    player_->Play(windowOf(*video_), recordedUrl());
    QTRY_VERIFY_WITH_TIMEOUT(owner_->count(Play::Playing) == 1, kRecordedStartMs);
}

void TestStreamPlayer::publisherStoppedMidPlay()
{
    const QString stream = QStringLiteral("/live/1021");
    QVERIFY(playLive(*video_, "1021"));
    QTRY_VERIFY_WITH_TIMEOUT(player_->GetTime() > 500, kSettleMs);

    standin_->Media().StopPublisher(stream);
    QTRY_VERIFY_WITH_TIMEOUT(owner_->count(Play::Stopped) == 1, kSettleMs);

    QVERIFY(standin_->Media().StartPublisher(stream, QStringLiteral("Unit 1 Greetings")));
    QVERIFY(playLive(*video_, "1021"));
    QTRY_VERIFY_WITH_TIMEOUT(owner_->count(Play::TimeChanged) > 0, kSettleMs);
}

void TestStreamPlayer::ownerDestroyedWhileStatusesAreQueued()
{
    player_->Play(windowOf(*video_), recordedUrl());
    QTRY_VERIFY_WITH_TIMEOUT(owner_->count(Play::Playing) == 1, kRecordedStartMs);
    // While the GUI thread is busy, libvlc's time and position changes queue up;
    // the owner goes away before they are delivered.
    QThread::msleep(600);
    QPointer<StatusRecorder> gone = owner_.get();
    owner_.reset();
    QVERIFY(gone.isNull());
    QTest::qWait(300);

    owner_ = std::make_unique<StatusRecorder>();
    player_->SetOwner(owner_.get());
    QTRY_VERIFY_WITH_TIMEOUT(owner_->count(Play::TimeChanged) > 0, kSettleMs);
}

void TestStreamPlayer::volumeIsAppliedAlsoOnAReusedPlayer_data()
{
    QTest::addColumn<int>("volume");
    QTest::newRow("silent") << 0;
    QTest::newRow("middle") << 37;
    QTest::newRow("full") << 100;
}

void TestStreamPlayer::volumeIsAppliedAlsoOnAReusedPlayer()
{
    QFETCH(int, volume);
    // Twice: the second Play reuses the media player of the first.
    for (int round = 0; round < 2; ++round) {
        owner_->clear();
        player_->Play(windowOf(*video_), recordedUrl());
        int requested = volume;
        player_->SetVolume(requested);
        QTRY_VERIFY_WITH_TIMEOUT(owner_->count(Play::Playing) == 1, kRecordedStartMs);
        QTRY_COMPARE_WITH_TIMEOUT(player_->GetVolume(), volume, kSettleMs);
    }
}

void TestStreamPlayer::windowReleasedBeforeItIsDestroyed()
{
    auto first = makeVideoWidget();
    QVERIFY(QTest::qWaitForWindowExposed(first.get()));
    QVERIFY(playLive(*first, "1101"));
    QTRY_VERIFY_WITH_TIMEOUT(colourfulShare(first->screen()->grabWindow(first->winId()).toImage()) > 0.3, kSettleMs);

    // Releasing stops the drawing at once, so destroying the window is safe.
    {
        const testsupport::HangGuard guard("releasing the window");
        player_->ReleaseWindow(windowOf(*first));
    }
    QTRY_VERIFY_WITH_TIMEOUT(owner_->count(Play::Stopped) == 1, kSettleMs);
    first.reset();
    QTest::qWait(500);  // an X error on a drawing into the dead window would end the process here

    // Without a window, the restarts do not open one of libvlc's own.
    owner_->clear();
    player_->Reload();
    float position = 0.5f;
    player_->Seek(position);
    player_->Resume();
    QTest::qWait(1000);
    QCOMPARE(owner_->count(Play::Playing), 0);

    QVERIFY(playLive(*video_, "1101"));
}

CLASSVUE_LIBVLC_TEST_MAIN(TestStreamPlayer)

#include "tst_stream_player.moc"
