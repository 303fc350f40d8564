// The stream player's recording, read by libvlc through the player's loopback
// relay, while other local processes reach the relay's port (every user of the
// machine can): the recording of the school stand-in, served chunked without a
// length as a dynamic media server serves it.
#include "ApiVideoPlay.h"
#include "LibvlcUnderX.h"
#include "LoopbackHttpServer.h"
#include "SchoolStandin.h"
#include "StatusRecorder.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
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

}  // namespace

class TestRelayedPlayback : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void chunkedRecordingPlaysToItsEndWhileAStrangerConnects();

private:
    std::unique_ptr<school::SchoolStandin> standin_;
    std::string recorded_;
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
    video.setAttribute(Qt::WA_NativeWindow);
    video.resize(320, 240);
    video.show();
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

CLASSVUE_LIBVLC_TEST_MAIN(TestRelayedPlayback)

#include "tst_relayed_playback.moc"
