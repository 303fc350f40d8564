// The lesson media of the school stand-in: the live server and its publishers are
// real nginx and ffmpeg processes that end with the stand-in, the videos are served
// with range requests, and missing programs fail like a dead network.
#include "SchoolStandin.h"
#include "common/RawHttp.h"
#include "media/LessonMedia.h"
#include "media/LoopbackPorts.h"
#include "web/WebPaths.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <cerrno>
#include <csignal>

using school::DemoData;
using school::SchoolStandin;
namespace media = school::media;

namespace {

bool processExists(pid_t pid)
{
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

rawhttp::Response get(quint16 port, const QByteArray& path, const QByteArray& extraHeaders = {})
{
    return rawhttp::exchange(QHostAddress::LocalHost, port,
                             "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders +
                                 "Connection: close\r\n\r\n");
}

quint16 portOf(const QString& url)
{
    return quint16(QUrl(url).port());
}

// The live lessons of the demo data that are on now: one publisher each.
int liveLessonsNow(const DemoData& data)
{
    int count = 0;
    for (const auto& s : data.students)
        for (const auto& i : s.institutions)
            for (const auto& t : i.terms)
                for (const auto& l : t.lessons)
                    if ((l.courseType == DemoData::Live || l.courseType == DemoData::LiveRaiseHand) &&
                        l.liveStatus == DemoData::LiveNow)
                        ++count;
    return count;
}

}  // namespace

class TestLessonMedia : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyProgramEndsWithTheStandin_data();
    void everyProgramEndsWithTheStandin();
    void liveEntryPointsAtTheRunningServer();
    void videosAnswerRangeRequests();
    void faultsOfOneVideo();
    void publisherAndLiveServerStopAndComeBack();
    void missingProgramsFailLikeADeadNetwork_data();
    void missingProgramsFailLikeADeadNetwork();
};

void TestLessonMedia::initTestCase()
{
    const media::MediaTools tools = media::MediaTools::find();
    if (!tools.missingPackages().isEmpty())
        QFAIL(qPrintable(QStringLiteral("missing packages: ") + tools.missingPackages()));
}

void TestLessonMedia::everyProgramEndsWithTheStandin_data()
{
    QTest::addColumn<bool>("byDestructor");
    QTest::newRow("stop") << false;
    QTest::newRow("destructor") << true;
}

void TestLessonMedia::everyProgramEndsWithTheStandin()
{
    QFETCH(bool, byDestructor);
    auto standin = std::make_unique<SchoolStandin>();
    QVERIFY(standin->start());
    QVERIFY(standin->startMedia());
    const quint16 rtmp = standin->media().rtmpPort();
    QVERIFY(media::AcceptsConnections(rtmp));

    const QVector<pid_t> ids = standin->media().processIds();
    QCOMPARE(ids.size(), 1 + liveLessonsNow(standin->web().demoData()));
    for (const pid_t id : ids)
        QVERIFY(processExists(id));

    if (byDestructor)
        standin.reset();
    else
        standin->stop();
    for (const pid_t id : ids)
        QVERIFY2(!processExists(id), qPrintable(QStringLiteral("process %1 outlived the stand-in").arg(id)));
    QVERIFY(!media::AcceptsConnections(rtmp));
}

void TestLessonMedia::liveEntryPointsAtTheRunningServer()
{
    SchoolStandin standin;
    QVERIFY(standin.start());
    const auto entry = [&standin] {
        const auto r = get(standin.webPort(), QByteArray(school::paths::kLiveEntry) + "?schedule_id=1002&uid=20001");
        return QJsonDocument::fromJson(r.body).object().value("data").toObject().value("videoInfo").toObject();
    };
    // Not started: the URL names a port that refuses, as a dead server would.
    const QString before = entry().value("rtmpPullUrl").toString();
    QVERIFY(before.startsWith(QLatin1String("rtmp://127.0.0.1:")));
    QVERIFY(!media::AcceptsConnections(portOf(before)));

    QVERIFY(standin.startMedia());
    const QString url = entry().value("rtmpPullUrl").toString();
    QCOMPARE(url, standin.media().liveBaseUrl() + QStringLiteral("/live/1002"));
    QVERIFY(media::AcceptsConnections(portOf(url)));
    QVERIFY(standin.media().isPublishing(QStringLiteral("/live/1002")));
}

void TestLessonMedia::videosAnswerRangeRequests()
{
    SchoolStandin standin;
    QVERIFY(standin.start());
    QVERIFY(standin.startMedia());
    const DemoData data = standin.web().demoData();
    QVector<QString> expected{data.findLesson("1031")->recordedVideoPath};
    for (const auto& segment : data.findLesson("1001")->replay)
        expected << segment.videoPath;
    const QVector<QString> served = standin.media().videoPaths();
    for (const QString& path : expected) {
        QVERIFY2(served.contains(path), qPrintable(path));
        const auto whole = get(standin.webPort(), path.toUtf8());
        QCOMPARE(whole.status, 200);
        QCOMPARE(whole.header("Content-Type"), QByteArray("video/mp4"));
        // An MP4 with its index first, so a player knows the length before the data.
        QCOMPARE(whole.body.mid(4, 4), QByteArray("ftyp"));
        QVERIFY(whole.body.indexOf("moov") < whole.body.indexOf("mdat"));

        const auto part = get(standin.webPort(), path.toUtf8(), "Range: bytes=1000-1999\r\n");
        QCOMPARE(part.status, 206);
        QCOMPARE(part.header("Content-Range"), "bytes 1000-1999/" + QByteArray::number(whole.body.size()));
        QCOMPARE(part.body, whole.body.mid(1000, 1000));
    }
    QCOMPARE(get(standin.webPort(), "/media/recorded/none.mp4").status, 404);
}

void TestLessonMedia::faultsOfOneVideo()
{
    SchoolStandin standin;
    QVERIFY(standin.start());
    QVERIFY(standin.startMedia());
    const QString path = standin.web().demoData().findLesson("1031")->recordedVideoPath;
    const QByteArray good = get(standin.webPort(), path.toUtf8()).body;

    standin.media().serveMissingFile(path);
    QCOMPARE(get(standin.webPort(), path.toUtf8()).status, 404);
    standin.media().serveBrokenFile(path);
    const auto broken = get(standin.webPort(), path.toUtf8());
    QCOMPARE(broken.status, 200);
    QVERIFY(!broken.body.isEmpty());
    QVERIFY(broken.body.mid(4, 4) != "ftyp");
    standin.media().serveFileNormally(path);
    QCOMPARE(get(standin.webPort(), path.toUtf8()).body, good);
}

void TestLessonMedia::publisherAndLiveServerStopAndComeBack()
{
    SchoolStandin standin;
    QVERIFY(standin.start());
    QVERIFY(standin.startMedia());
    media::LessonMedia& m = standin.media();
    const QString stream = QStringLiteral("/live/1002");
    const quint16 port = m.rtmpPort();

    const QVector<pid_t> before = m.processIds();
    m.stopPublisher(stream);
    QVERIFY(!m.isPublishing(stream));
    QCOMPARE(m.processIds().size(), before.size() - 1);
    QVERIFY(m.startPublisher(stream, QStringLiteral("又开始了")));
    QVERIFY(m.isPublishing(stream));

    const QVector<pid_t> running = m.processIds();
    m.stopLiveServer();
    QVERIFY(!m.isLiveServerRunning());
    QVERIFY(!media::AcceptsConnections(port));
    QVERIFY(m.processIds().isEmpty());
    for (const pid_t id : running)
        QVERIFY(!processExists(id));
    QVERIFY(!m.startPublisher(stream, QStringLiteral("无服务器")));
    QCOMPARE(m.rtmpPort(), port);  // the URLs handed out stay valid for a restart

    QVERIFY(m.restartLiveServer());
    QCOMPARE(m.rtmpPort(), port);
    QVERIFY(media::AcceptsConnections(port));
    QVERIFY(m.isPublishing(stream));
    QCOMPARE(m.processIds().size(), running.size());
}

void TestLessonMedia::missingProgramsFailLikeADeadNetwork_data()
{
    QTest::addColumn<bool>("hasNginx");
    QTest::addColumn<bool>("hasModule");
    QTest::addColumn<bool>("hasFfmpeg");
    QTest::addColumn<QString>("packages");
    QTest::newRow("nothing") << false << false << false << "nginx-light libnginx-mod-rtmp ffmpeg";
    QTest::newRow("no rtmp module") << true << false << true << "libnginx-mod-rtmp";
    QTest::newRow("no ffmpeg") << true << true << false << "ffmpeg";
}

void TestLessonMedia::missingProgramsFailLikeADeadNetwork()
{
    QFETCH(bool, hasNginx);
    QFETCH(bool, hasModule);
    QFETCH(bool, hasFfmpeg);
    QFETCH(QString, packages);
    media::MediaTools tools = media::MediaTools::find();
    if (!hasNginx)
        tools.nginx.clear();
    if (!hasModule)
        tools.rtmpModule.clear();
    if (!hasFfmpeg)
        tools.ffmpeg.clear();

    school::HttpServer web;
    QVERIFY(web.start());
    media::LessonMedia m(web, tools);
    QCOMPARE(m.missingPackages(), packages);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("install the Debian package\\(s\\) ") +
                                                          QRegularExpression::escape(packages)));
    QVERIFY(!m.start(DemoData::Build()));

    const bool liveServer = hasNginx && hasModule;
    QCOMPARE(media::AcceptsConnections(m.rtmpPort()), liveServer);
    // No ffmpeg: no publisher, and no video; the video request gets no answer at all.
    QCOMPARE(m.isPublishing(QStringLiteral("/live/1002")), liveServer && hasFfmpeg);
    const auto video = get(web.port(), "/media/recorded/1031.mp4");
    QCOMPARE(video.status, hasFfmpeg ? 200 : 0);
    m.stop();
}

QTEST_GUILESS_MAIN(TestLessonMedia)
#include "tst_lesson_media.moc"
