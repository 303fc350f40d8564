// The stream player against the school stand-in's real media: nginx with RTMP fed
// by ffmpeg for live lessons, MP4 files over HTTP for recordings, libvlc drawing
// into an X11 window under Xvfb.
#include "ApiVideoPlay.h"
#include "LibvlcUnderX.h"
#include "LoopbackHttpServer.h"
#include "SchoolStandin.h"
#include "record/RecordService.h"
#include "StatusRecorder.h"
#include "StreamLocation.h"
#include "TestPicturePixels.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <memory>

using mv::info::Play;

namespace {

// Generous waits: a loaded machine or a sanitizer build is several times slower.
constexpr int kRecordedStartMs = 20000;
constexpr int kSettleMs = testsupport::kWaitLimitMs;  // for time, volume and state changes once playing
constexpr qint64 kRecordedLengthMs = 20000;

// A video surface as the player window has one: a native X11 window.
std::unique_ptr<QWidget> makeVideoWidget()
{
    auto widget = std::make_unique<QWidget>();
    widget->setAttribute(Qt::WA_NativeWindow);
    widget->resize(320, 240);
    widget->show();
    return widget;
}

ApiVideoPlay::WindowHandle windowOf(QWidget& widget)
{
    return ApiVideoPlay::WindowHandle(widget.winId());
}

}  // namespace

class TestStreamPlayer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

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
    void serverWithoutRangesPlaysAndSeeks();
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
    // Plays the recorded lesson from location, seeks to its middle and checks that
    // it lands there without an error.
    void playsAndSeeksToTheMiddle(const QString& location);

    QString liveUrl(const QString& scheduleId) const
    {
        return standin_->Media().LiveBaseUrl() + QStringLiteral("/live/") + scheduleId;
    }
    QString recordedUrl() const
    {
        return standin_->BaseUrl() + standin_->Web().GetDemoData().FindLesson("1031")->recordedVideoPath;
    }

    std::unique_ptr<school::SchoolStandin> standin_;
    QByteArray recordedBytes_;  // the recorded lesson's file, for servers of the test's own
    std::unique_ptr<StatusRecorder> owner_;
    std::unique_ptr<QWidget> video_;
    ApiVideoPlay* player_ = nullptr;
};

void TestStreamPlayer::initTestCase()
{
    standin_ = std::make_unique<school::SchoolStandin>();
    QVERIFY(standin_->Start());
    QVERIFY2(standin_->StartMedia(), "the lesson media need nginx-light, libnginx-mod-rtmp and ffmpeg");
    player_ = ApiVideoPlay::Instance();
    QCOMPARE(ApiVideoPlay::Instance(), player_);

    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(QNetworkRequest(QUrl(recordedUrl())));
    QVERIFY(QTest::qWaitFor([reply] { return reply->isFinished(); }, 20000));
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    recordedBytes_ = reply->readAll();
    delete reply;
    QVERIFY(recordedBytes_.size() > 10000);
}

void TestStreamPlayer::init()
{
    owner_ = std::make_unique<StatusRecorder>();
    player_->SetOwner(owner_.get());
    video_ = makeVideoWidget();
    QVERIFY(QTest::qWaitForWindowExposed(video_.get()));
}

void TestStreamPlayer::cleanup()
{
    if (video_)
        player_->ReleaseWindow(windowOf(*video_));
    player_->Stop();
    QTest::qWait(50);  // let the stop's statuses arrive while the owner exists
    video_.reset();
    owner_.reset();
}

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

void TestStreamPlayer::playsAndSeeksToTheMiddle(const QString& location)
{
    player_->Play(windowOf(*video_), location);
    QTRY_VERIFY_WITH_TIMEOUT(owner_->count(Play::Playing) == 1, kRecordedStartMs);
    QTRY_COMPARE_WITH_TIMEOUT(player_->GetLength(), kRecordedLengthMs, kSettleMs);
    float position = 0.5f;
    player_->Seek(position);
    QTRY_VERIFY_WITH_TIMEOUT(player_->GetTime() >= 9000, kSettleMs);
    QVERIFY(player_->GetTime() < 16000);
    QCOMPARE(owner_->count(Play::Error), 0);
}

void TestStreamPlayer::cleanupTestCase()
{
    standin_.reset();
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
    player_->Stop();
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
    player_->Stop();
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
        fifo_ = QFile::encodeName(folder_.filePath(QStringLiteral("x.mp4")));
        fifoMade_ = folder_.isValid() && ::mkfifo(fifo_.constData(), 0600) == 0;
        const std::string file = "file://" + fifo_.toStdString();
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
        server_ = std::make_unique<LoopbackHttpServer>(
            [this, body, file](const std::string& line, const std::string& head, const LoopbackHttpServer::Send& send) {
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
                if (path == "/cut") {  // half the file, then the connection closes
                    send(whole + body.substr(0, half));
                } else if (path == "/stall") {  // half the file, then nothing while the connection stays
                    if (send(whole + body.substr(0, half)))
                        while (!released_)
                            QThread::msleep(20);
                } else {
                    const auto found = routes_.find(path);
                    send(found == routes_.end() ? "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"
                                                : found->second);
                }
            });
        watch_.setInterval(5);
        QObject::connect(&watch_, &QTimer::timeout, [this] {
            const int fd = ::open(fifo_.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                fifoOpened_ = true;
                ::close(fd);
            }
        });
        watch_.start();
    }
    ~TrapServer()
    {
        released_ = true;
        server_.reset();
    }

    bool Ready() const { return fifoMade_ && server_->Listening(); }
    QString Url(const QString& path) const { return QString::fromStdString(server_->BaseUrl()) + path; }
    bool FifoOpened() const { return fifoOpened_; }
    int Requests() const { return server_->Requests(); }
    // Ends a held answer, so that the server serves again.
    void Release() { released_ = true; }

private:
    static std::string Redirect(const std::string& location)
    {
        return "HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\n\r\n";
    }

    QTemporaryDir folder_;
    QByteArray fifo_;
    bool fifoMade_ = false;
    bool fifoOpened_ = false;
    std::map<std::string, std::string> routes_;
    std::map<std::string, int> asked_;  // the server's thread only
    std::atomic<bool> released_{false};
    QTimer watch_;
    std::unique_ptr<LoopbackHttpServer> server_;
};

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
    player_->Stop();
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
    player_->Stop();
    QVERIFY2(clock.elapsed() < 15000, qPrintable(QString::number(clock.elapsed())));
    QTRY_VERIFY_WITH_TIMEOUT(owner_->count(Play::Stopped) == 1, kSettleMs);
    QCOMPARE(owner_->count(Play::Error), 0);
    QVERIFY(!server.FifoOpened());
}

void TestStreamPlayer::serverWithoutRangesPlaysAndSeeks()
{
    // Every request gets the whole file, whatever range it asks for.
    const std::string body = recordedBytes_.toStdString();
    LoopbackHttpServer server([&body](const std::string&, const LoopbackHttpServer::Send& send) {
        send("HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nContent-Length: " + std::to_string(body.size()) +
             "\r\n\r\n" + body);
    });
    QVERIFY(server.Listening());
    playsAndSeeksToTheMiddle(QString::fromStdString(server.BaseUrl()) + QStringLiteral("/lesson.mp4"));
}

void TestStreamPlayer::recordingPlaysAndSeeksWhileAProxyIsSet()
{
    // libvlc sends its http requests to the proxy that http_proxy names, also those
    // for a loopback address; libcurl goes to the stand-in directly (no_proxy). The
    // proxy refuses whatever it is asked.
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
                          {"no_proxy", qgetenv("no_proxy"), qEnvironmentVariableIsSet("no_proxy")}};
    const auto restore = qScopeGuard([&settings] {
        for (const Setting& setting : settings)
            setting.was ? qputenv(setting.name, setting.old) : qunsetenv(setting.name);
    });
    qputenv("http_proxy", QByteArray::fromStdString(proxy.BaseUrl()));
    qputenv("no_proxy", "127.0.0.1,localhost");

    playsAndSeeksToTheMiddle(recordedUrl());
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(proxy.Requests(), 0);
}

void TestStreamPlayer::httpsRecordingTrustsTheCaFileSetting_data()
{
    QTest::addColumn<bool>("given");
    QTest::newRow("CA file given") << true;
    QTest::newRow("no CA file") << false;
}

void TestStreamPlayer::httpsRecordingTrustsTheCaFileSetting()
{
    QFETCH(bool, given);
    // A server whose certificate comes from a certificate authority of its own.
    school::RecordService service;
    QVERIFY(service.Start());
    service.Http().SetReply(QStringLiteral("/lesson.mp4"), school::HttpReply::Bytes("video/mp4", recordedBytes_));
    if (given)
        qputenv("CLASSVUE_CA_FILE", service.CaFile().toUtf8());
    else
        qunsetenv("CLASSVUE_CA_FILE");
    player_->Play(windowOf(*video_), QStringLiteral("https://%1/lesson.mp4").arg(service.Host()));
    qunsetenv("CLASSVUE_CA_FILE");
    if (given) {
        QTRY_VERIFY_WITH_TIMEOUT(owner_->count(Play::Playing) == 1, kRecordedStartMs);
        QTRY_VERIFY_WITH_TIMEOUT(player_->GetTime() > 1000, kSettleMs);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(owner_->count(Play::Error) == 1, kRecordedStartMs);
        QCOMPARE(service.Http().RequestCount(QStringLiteral("/lesson.mp4")), 0);
    }
    player_->Stop();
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
    player_->ReleaseWindow(windowOf(*first));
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
