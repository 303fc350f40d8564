// The stream player's recording, read by libvlc through the player's loopback
// relay, while other local processes reach the relay's port (every user of the
// machine can): the recording of the school stand-in, served chunked without a
// length as a dynamic media server serves it; and HLS recordings (the stand-in's
// HLS replay), whose playlists and segments libvlc also reads only through the
// relay.
#include "ApiVideoPlay.h"
#include "FifoTrap.h"
#include "LibvlcUnderX.h"
#include "LoopbackHttpServer.h"
#include "SchoolStandin.h"
#include "StatusRecorder.h"
#include "TestPicturePixels.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <thread>

using mv::info::Play;

namespace {

constexpr int kRecordedStartMs = 20000;
constexpr qint64 kRecordedLengthMs = 20000;

// The loopback ports this process listens on.
QSet<int> listeningLoopbackPorts()
{
    QSet<QString> sockets;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFile::symLinkTarget(fds.filePath(fd));
        if (target.contains(QLatin1String("socket:[")))
            sockets.insert(target.section(QLatin1Char('['), 1).chopped(1));
    }
    QSet<int> ports;
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return ports;
    table.readLine();
    while (!table.atEnd()) {
        const QStringList fields = QString::fromLatin1(table.readLine()).simplified().split(QLatin1Char(' '));
        // local address, state 0A (listening), inode
        if (fields.size() > 9 && fields[1].startsWith(QLatin1String("0100007F:")) && fields[3] == QLatin1String("0A") &&
            sockets.contains(fields[9]))
            ports.insert(fields[1].section(QLatin1Char(':'), 1).toInt(nullptr, 16));
    }
    return ports;
}

int connectTo(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(std::uint16_t(port));
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

QByteArray fetch(QNetworkAccessManager& network, const QString& url)
{
    QNetworkReply* reply = network.get(QNetworkRequest(QUrl(url)));
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, testsupport::kWaitLimitMs))
        return {};
    const QByteArray bytes = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    delete reply;
    return bytes;
}

// A media server of the test's own: fixed answers by path, every connection at once
// (libvlc's HLS keeps more than one). It counts the requests that name the media
// library as their agent: libvlc asking by itself, past the player's reader.
// Whoever opens its FIFO for reading shows up (a writer's non-blocking open
// succeeds), and reads nothing from it.
class FileServer {
public:
    FileServer()
        : server_(
              [this](const std::string& line, const std::string& head, const LoopbackHttpServer::Send& send) {
                  if (QString::fromStdString(head).contains(QLatin1String("vlc"), Qt::CaseInsensitive))
                      ++byLibvlc_;
                  const std::size_t start = line.find(' ') + 1;
                  const std::string path = line.substr(start, line.find(' ', start) - start);
                  const auto found = answers_.find(path);
                  send(found == answers_.end() ? "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n" : found->second);
              },
              LoopbackHttpServer::EachConnection::OnItsOwnThread)
    {
    }

    // Before the server is asked anything.
    void Serve(const std::string& path, const QByteArray& bytes, const char* type)
    {
        answers_[path] = std::string("HTTP/1.1 200 OK\r\nContent-Type: ") + type +
                         "\r\nContent-Length: " + std::to_string(bytes.size()) + "\r\n\r\n" + bytes.toStdString();
    }
    void RedirectToTheFifo(const std::string& path)
    {
        answers_[path] = "HTTP/1.1 302 Found\r\nLocation: file://" + trap_.Path() + "\r\nContent-Length: 0\r\n\r\n";
    }
    bool Ready() const { return trap_.Made() && server_.Listening(); }
    std::string BaseUrl() const { return server_.BaseUrl(); }
    bool FifoOpened() const { return trap_.Opened(); }
    int AskedByLibvlc() const { return byLibvlc_; }
    int Requests() const { return server_.Requests(); }

private:
    testsupport::FifoTrap trap_{QStringLiteral("seg.ts")};
    std::atomic<int> byLibvlc_{0};
    std::map<std::string, std::string> answers_;
    LoopbackHttpServer server_;
};

// A video surface as the player window has one: a native X11 window, shown.
void showVideoSurface(QWidget& video)
{
    video.setAttribute(Qt::WA_NativeWindow);
    video.resize(320, 240);
    video.show();
}

}  // namespace

class TestRelayedPlayback : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void chunkedRecordingPlaysToItsEndWhileAStrangerConnects();
    void hlsRecordingPlaysToItsEnd_data();
    void hlsRecordingPlaysToItsEnd();
    void hlsRecordingFailsWhileAProxyIsSet();

private:
    // Serves the stand-in's HLS replay in the shape a row names ("relative",
    // "absolute": its segments on the other server, "master": named by a master
    // playlist, "file": one segment redirects to a local file); its location.
    std::string serveHls(const QString& shape, FileServer& server, FileServer& segments) const;

    std::unique_ptr<school::SchoolStandin> standin_;
    std::string recorded_;
    // The stand-in's HLS replay: its playlist, and its segments by name as it names them.
    QByteArray playlist_;
    std::vector<std::pair<std::string, QByteArray>> segments_;
};

void TestRelayedPlayback::initTestCase()
{
    standin_ = std::make_unique<school::SchoolStandin>();
    QVERIFY(standin_->Start());
    QVERIFY2(standin_->StartMedia(), "the lesson media need nginx-light, libnginx-mod-rtmp and ffmpeg");
    QNetworkAccessManager network;
    const QString url = standin_->BaseUrl() + standin_->Web().GetDemoData().FindLesson("1031")->recordedVideoPath;
    QNetworkReply* reply = network.get(QNetworkRequest(QUrl(url)));
    QVERIFY(QTest::qWaitFor([reply] { return reply->isFinished(); }, testsupport::kWaitLimitMs));
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    recorded_ = reply->readAll().toStdString();
    delete reply;
    QVERIFY(recorded_.size() > 10000);

    const QString hls = standin_->BaseUrl() + standin_->Web().GetDemoData().FindLesson("1023")->replay[0].videoPath;
    QVERIFY(hls.endsWith(QLatin1String(".m3u8")));
    playlist_ = fetch(network, hls);
    QVERIFY(playlist_.startsWith("#EXTM3U"));
    for (const QByteArray& line : playlist_.split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QByteArray segment = fetch(network, hls.left(hls.lastIndexOf(QLatin1Char('/')) + 1) + line);
        QVERIFY2(segment.size() > 1000, line.constData());
        segments_.emplace_back(line.toStdString(), segment);
    }
    QVERIFY(segments_.size() >= 5);
}

void TestRelayedPlayback::cleanupTestCase()
{
    standin_.reset();
}

void TestRelayedPlayback::chunkedRecordingPlaysToItsEndWhileAStrangerConnects()
{
    // A fifth at once, the rest over half the recording's length: libvlc's answer
    // from the relay is still going when the stranger comes, and never runs dry.
    std::atomic<bool> stopping{false};
    const std::string& body = recorded_;
    LoopbackHttpServer server([&body, &stopping](const std::string&, const LoopbackHttpServer::Send& send) {
        if (!send("HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nTransfer-Encoding: chunked\r\n\r\n"))
            return;
        const std::size_t piece = body.size() / 50 + 1;
        for (std::size_t at = 0; at < body.size() && !stopping; at += piece) {
            if (at >= body.size() / 5)
                std::this_thread::sleep_for(std::chrono::milliseconds(kRecordedLengthMs / 2 / 40));
            const std::string bytes = body.substr(at, piece);
            char size[32];
            std::snprintf(size, sizeof size, "%zx\r\n", bytes.size());
            if (!send(size + bytes + "\r\n"))
                return;
        }
        send("0\r\n\r\n");
    });
    QVERIFY(server.Listening());

    StatusRecorder owner;
    ApiVideoPlay* player = ApiVideoPlay::Instance();
    player->SetOwner(&owner);
    QWidget video;
    showVideoSurface(video);
    QVERIFY(QTest::qWaitForWindowExposed(&video));

    const QSet<int> before = listeningLoopbackPorts();
    player->Play(ApiVideoPlay::WindowHandle(video.winId()),
                 QString::fromStdString(server.BaseUrl()) + QStringLiteral("/lesson.mp4"));
    QTRY_VERIFY_WITH_TIMEOUT(owner.count(Play::Playing) == 1, kRecordedStartMs);
    const QSet<int> relays = listeningLoopbackPorts() - before;
    QCOMPARE(relays.size(), 1);
    const int relay = *relays.begin();

    // A connection that sends nothing, and one that asks for another path.
    const int idle = connectTo(relay);
    QVERIFY(idle >= 0);
    const int wrongPath = connectTo(relay);
    QVERIFY(wrongPath >= 0);
    const std::string request = "GET /lesson.mp4 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    QCOMPARE(::send(wrongPath, request.data(), request.size(), MSG_NOSIGNAL), ssize_t(request.size()));

    qint64 reached = 0;
    QTimer watch;
    connect(&watch, &QTimer::timeout, [&] { reached = std::max(reached, qint64(player->GetTime())); });
    watch.start(50);
    QTRY_VERIFY(owner.count(Play::Stopped) == 1);
    watch.stop();
    ::close(idle);
    ::close(wrongPath);
    stopping = true;

    QCOMPARE(owner.count(Play::Error), 0);
    QVERIFY2(reached > kRecordedLengthMs - 2000, qPrintable(QString::number(reached)));
    player->ReleaseWindow(ApiVideoPlay::WindowHandle(video.winId()));
    player->SetOwner(nullptr);
}

void TestRelayedPlayback::hlsRecordingPlaysToItsEnd_data()
{
    QTest::addColumn<QString>("shape");
    QTest::newRow("a media playlist with relative segments") << QStringLiteral("relative");
    QTest::newRow("absolute segment addresses on another server") << QStringLiteral("absolute");
    QTest::newRow("a master playlist naming a media playlist") << QStringLiteral("master");
    QTest::newRow("a segment that redirects to a local file") << QStringLiteral("file");
}

std::string TestRelayedPlayback::serveHls(const QString& shape, FileServer& server, FileServer& segments) const
{
    QByteArray playlist = playlist_;
    std::string location = server.BaseUrl() + "/rec/index.m3u8";
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        const auto& [name, bytes] = segments_[i];
        if (shape == QLatin1String("absolute")) {
            segments.Serve("/segments/" + name, bytes, "video/mp2t");
            playlist.replace("\n" + QByteArray::fromStdString(name) + "\n",
                             QByteArray::fromStdString("\n" + segments.BaseUrl() + "/segments/" + name + "\n"));
        } else if (shape == QLatin1String("file") && i == segments_.size() / 2) {
            server.RedirectToTheFifo("/rec/" + name);
        } else {
            server.Serve("/rec/" + name, bytes, "video/mp2t");
        }
    }
    server.Serve("/rec/index.m3u8", playlist, "application/vnd.apple.mpegurl");
    if (shape == QLatin1String("master")) {
        server.Serve("/master.m3u8",
                     "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-STREAM-INF:BANDWIDTH=800000,RESOLUTION=320x240\n"
                     "rec/index.m3u8\n",
                     "application/vnd.apple.mpegurl");
        location = server.BaseUrl() + "/master.m3u8";
    }
    return location;
}

void TestRelayedPlayback::hlsRecordingPlaysToItsEnd()
{
    QFETCH(QString, shape);
    FileServer server;
    FileServer segments;  // the other server of absolute segment addresses
    QVERIFY(server.Ready() && segments.Ready());
    const std::string location = serveHls(shape, server, segments);

    StatusRecorder owner;
    ApiVideoPlay* player = ApiVideoPlay::Instance();
    player->SetOwner(&owner);
    QWidget video;
    showVideoSurface(video);
    QVERIFY(QTest::qWaitForWindowExposed(&video));

    player->Play(ApiVideoPlay::WindowHandle(video.winId()), QString::fromStdString(location));
    QTRY_VERIFY_WITH_TIMEOUT(owner.count(Play::Playing) == 1, kRecordedStartMs);
    qint64 reached = 0;
    QTimer watch;
    connect(&watch, &QTimer::timeout, [&] { reached = std::max(reached, qint64(player->GetTime())); });
    watch.start(50);
    if (shape != QLatin1String("file")) {
        // The picture moves: the test picture is shown, and then another frame of it.
        QTRY_VERIFY(testPictureShown(video));
        const QImage first = windowShot(video);
        QTRY_VERIFY(testPictureShown(video) && windowShot(video) != first);
    }
    QTRY_VERIFY(owner.count(Play::Stopped) == 1 || owner.count(Play::Error) > 0);
    watch.stop();
    QVERIFY(!server.FifoOpened());
    QCOMPARE(server.AskedByLibvlc(), 0);
    QCOMPARE(segments.AskedByLibvlc(), 0);
    if (shape == QLatin1String("file")) {
        // libvlc goes on past the segment it could not have, or the play fails.
        QVERIFY2(owner.count(Play::Error) > 0 || reached > kRecordedLengthMs - 2000,
                 qPrintable(QString::number(reached)));
    } else {
        QCOMPARE(owner.count(Play::Error), 0);
        QVERIFY2(reached > kRecordedLengthMs - 2000, qPrintable(QString::number(reached)));
    }
    player->Stop();
    player->ReleaseWindow(ApiVideoPlay::WindowHandle(video.winId()));
    player->SetOwner(nullptr);
}

void TestRelayedPlayback::hlsRecordingFailsWhileAProxyIsSet()
{
    // With a proxy set, libvlc reads the media through the reader's callbacks, not
    // the relay (it would ask the proxy for the relay too): a playlist read that way
    // would leave its segments to libvlc. The play fails instead, and nobody but the
    // reader asks for the playlist.
    LoopbackHttpServer proxy([](const std::string&, const LoopbackHttpServer::Send& send) {
        send("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
    });
    QVERIFY(proxy.Listening());
    // libcurl goes to the servers directly (no_proxy).
    struct Setting {
        const char* name;
        QByteArray old;
        bool was;
    };
    const Setting settings[] = {{"http_proxy", qgetenv("http_proxy"), qEnvironmentVariableIsSet("http_proxy")},
                                {"no_proxy", qgetenv("no_proxy"), qEnvironmentVariableIsSet("no_proxy")}};
    const auto restore = qScopeGuard([&settings] {
        for (const Setting& setting : settings)
            setting.was ? qputenv(setting.name, setting.old) : qunsetenv(setting.name);
    });
    qputenv("http_proxy", QByteArray::fromStdString(proxy.BaseUrl()));
    qputenv("no_proxy", "127.0.0.1,localhost");
    FileServer server;
    FileServer segments;
    QVERIFY(server.Ready() && segments.Ready());
    const std::string location = serveHls(QStringLiteral("absolute"), server, segments);

    StatusRecorder owner;
    ApiVideoPlay* player = ApiVideoPlay::Instance();
    player->SetOwner(&owner);
    QWidget video;
    showVideoSurface(video);
    QVERIFY(QTest::qWaitForWindowExposed(&video));
    player->Play(ApiVideoPlay::WindowHandle(video.winId()), QString::fromStdString(location));
    QTRY_VERIFY_WITH_TIMEOUT(owner.count(Play::Error) > 0, kRecordedStartMs);
    player->Stop();
    QCOMPARE(segments.Requests(), 0);
    QCOMPARE(server.AskedByLibvlc(), 0);
    QCOMPARE(proxy.Requests(), 0);
    player->ReleaseWindow(ApiVideoPlay::WindowHandle(video.winId()));
    player->SetOwner(nullptr);
}

CLASSVUE_LIBVLC_TEST_MAIN(TestRelayedPlayback)

#include "tst_relayed_playback.moc"
