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

// Signal 0 only checks whether the process exists; EPERM means it exists but belongs to someone
// else, so only ESRCH counts as gone.
bool processExists(pid_t pid)
{
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

// Each line in extraHeaders must end in CRLF, since it goes straight before the Connection line;
// "Connection: close" makes the server end the connection after its one answer.
rawhttp::Response get(quint16 port, const QByteArray& path, const QByteArray& extraHeaders = {})
{
    return rawhttp::exchange(QHostAddress::LocalHost, port,
                             "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders +
                                 "Connection: close\r\n\r\n");
}

quint16 portOf(const QString& url)
{
    // A URL without a port gives -1 from QUrl::port(), which the cast turns into 65535.
    return quint16(QUrl(url).port());
}

// The live lessons of the demo data that are on now: one publisher each.
int liveLessonsNow(const DemoData& data)
{
    // Walks every student, institution, term and lesson of the demo data, counting live and
    // raise-hand lessons whose status is LiveNow.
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
    const media::MediaTools tools = media::MediaTools::Find();
    // Fails the whole test case rather than skipping it, so missing packages are named once at the
    // start instead of surfacing as scattered failures.
    if (!tools.MissingPackages().isEmpty())
        QFAIL(qPrintable(QStringLiteral("missing packages: ") + tools.MissingPackages()));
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
    QVERIFY(standin->Start());
    QVERIFY(standin->StartMedia());
    const quint16 rtmp = standin->Media().RtmpPort();
    QVERIFY(media::AcceptsConnections(rtmp));

    const QVector<pid_t> ids = standin->Media().ProcessIds();
    // One process per live lesson on now, plus one more.
    QCOMPARE(ids.size(), 1 + liveLessonsNow(standin->Web().GetDemoData()));
    for (const pid_t id : ids)
        QVERIFY(processExists(id));

    if (byDestructor)
        standin.reset();
    else
        standin->Stop();
    for (const pid_t id : ids)
        QVERIFY2(!processExists(id), qPrintable(QStringLiteral("process %1 outlived the stand-in").arg(id)));
    QVERIFY(!media::AcceptsConnections(rtmp));
}

void TestLessonMedia::liveEntryPointsAtTheRunningServer()
{
    SchoolStandin standin;
    QVERIFY(standin.Start());
    // Asks the web port afresh on each call, so the URL reflects whether media is running at that
    // moment.
    const auto entry = [&standin] {
        const auto r = get(standin.WebPort(), QByteArray(school::paths::kLiveEntry) + "?schedule_id=1002&uid=20001");
        // A missing key along data.videoInfo yields an empty object and then an empty URL, so a
        // malformed answer fails the startsWith check below instead of crashing.
        return QJsonDocument::fromJson(r.body).object().value("data").toObject().value("videoInfo").toObject();
    };
    // Not started: the URL names a port that refuses, as a dead server would.
    const QString before = entry().value("rtmpPullUrl").toString();
    QVERIFY(before.startsWith(QLatin1String("rtmp://127.0.0.1:")));
    QVERIFY(!media::AcceptsConnections(portOf(before)));

    QVERIFY(standin.StartMedia());
    const QString url = entry().value("rtmpPullUrl").toString();
    // Once media is started, the pull URL is the live server's base URL with the lesson's stream
    // path, here "/live/1002".
    QCOMPARE(url, standin.Media().LiveBaseUrl() + QStringLiteral("/live/1002"));
    QVERIFY(media::AcceptsConnections(portOf(url)));
    QVERIFY(standin.Media().IsPublishing(QStringLiteral("/live/1002")));
}

void TestLessonMedia::videosAnswerRangeRequests()
{
    SchoolStandin standin;
    QVERIFY(standin.Start());
    QVERIFY(standin.StartMedia());
    const DemoData data = standin.Web().GetDemoData();
    // Covers one recorded video (lesson 1031) and every replay segment of lesson 1001.
    QVector<QString> expected{data.FindLesson("1031")->recordedVideoPath};
    for (const auto& segment : data.FindLesson("1001")->replay)
        expected << segment.videoPath;
    const QVector<QString> served = standin.Media().VideoPaths();
    for (const QString& path : expected) {
        QVERIFY2(served.contains(path), qPrintable(path));
        const auto whole = get(standin.WebPort(), path.toUtf8());
        QCOMPARE(whole.status, 200);
        QCOMPARE(whole.header("Content-Type"), QByteArray("video/mp4"));
        // An MP4 with its index first, so a player knows the length before the data.
        QCOMPARE(whole.body.mid(4, 4), QByteArray("ftyp"));
        QVERIFY(whole.body.indexOf("moov") < whole.body.indexOf("mdat"));

        // The range is inclusive: bytes 1000 to 1999 are 1000 bytes, hence mid(1000, 1000) and a
        // Content-Range total equal to the whole body's size.
        const auto part = get(standin.WebPort(), path.toUtf8(), "Range: bytes=1000-1999\r\n");
        QCOMPARE(part.status, 206);
        QCOMPARE(part.header("Content-Range"), "bytes 1000-1999/" + QByteArray::number(whole.body.size()));
        QCOMPARE(part.body, whole.body.mid(1000, 1000));
    }
    // A path under the video folder that names no file gets 404, not an empty 200.
    QCOMPARE(get(standin.WebPort(), "/media/recorded/none.mp4").status, 404);

    // The HLS replay: a VOD playlist whose relative segments are served beside it.
    for (const auto& segment : data.FindLesson("1023")->replay) {
        QVERIFY2(served.contains(segment.videoPath), qPrintable(segment.videoPath));
        const auto playlist = get(standin.WebPort(), segment.videoPath.toUtf8());
        QCOMPARE(playlist.status, 200);
        QCOMPARE(playlist.header("Content-Type"), QByteArray("application/vnd.apple.mpegurl"));
        QVERIFY(playlist.body.startsWith("#EXTM3U"));
        QVERIFY(playlist.body.contains("#EXT-X-PLAYLIST-TYPE:VOD"));
        QVERIFY(playlist.body.contains("\n#EXT-X-ENDLIST"));
        // Keeps the trailing slash: "/a/b/index.m3u8" gives "/a/b/", to which the relative segment
        // names are appended.
        const QString folder = segment.videoPath.left(segment.videoPath.lastIndexOf(QLatin1Char('/')) + 1);
        int segments = 0;
        for (const QByteArray& line : playlist.body.split('\n')) {
            // Tags and comments start with '#'; blank lines come from the split, including the one
            // after the final newline.
            if (line.isEmpty() || line.startsWith('#'))
                continue;
            const auto ts = get(standin.WebPort(), (folder + QString::fromUtf8(line)).toUtf8());
            QCOMPARE(ts.status, 200);
            QCOMPARE(ts.header("Content-Type"), QByteArray("video/mp2t"));
            QCOMPARE(ts.body.at(0), char(0x47));  // an MPEG-TS sync byte
            ++segments;
        }
        // The expected count is the duration divided by two, rounded up: 7 seconds gives (7 + 1) /
        // 2 = 4 segments, and 6 seconds gives 3.
        QCOMPARE(segments, (segment.durationSeconds + 1) / 2);
    }
}

void TestLessonMedia::faultsOfOneVideo()
{
    SchoolStandin standin;
    QVERIFY(standin.Start());
    QVERIFY(standin.StartMedia());
    const QString path = standin.Web().GetDemoData().FindLesson("1031")->recordedVideoPath;
    // The good body is kept so that serving normally again can be checked byte for byte.
    const QByteArray good = get(standin.WebPort(), path.toUtf8()).body;

    standin.Media().ServeMissingFile(path);
    QCOMPARE(get(standin.WebPort(), path.toUtf8()).status, 404);
    standin.Media().ServeBrokenFile(path);
    const auto broken = get(standin.WebPort(), path.toUtf8());
    QCOMPARE(broken.status, 200);
    QVERIFY(!broken.body.isEmpty());
    // The broken file still answers 200 with content, but it lacks the MP4 "ftyp" box at offset 4.
    QVERIFY(broken.body.mid(4, 4) != "ftyp");
    standin.Media().ServeFileNormally(path);
    QCOMPARE(get(standin.WebPort(), path.toUtf8()).body, good);
}

void TestLessonMedia::publisherAndLiveServerStopAndComeBack()
{
    SchoolStandin standin;
    QVERIFY(standin.Start());
    QVERIFY(standin.StartMedia());
    media::LessonMedia& m = standin.Media();
    const QString stream = QStringLiteral("/live/1002");
    const quint16 port = m.RtmpPort();

    const QVector<pid_t> before = m.ProcessIds();
    m.StopPublisher(stream);
    QVERIFY(!m.IsPublishing(stream));
    // Stopping one publisher removes only its own process; the live server and the other
    // publishers keep running.
    QCOMPARE(m.ProcessIds().size(), before.size() - 1);
    QVERIFY(m.StartPublisher(stream, QStringLiteral("又开始了")));
    QVERIFY(m.IsPublishing(stream));

    const QVector<pid_t> running = m.ProcessIds();
    m.StopLiveServer();
    QVERIFY(!m.IsLiveServerRunning());
    QVERIFY(!media::AcceptsConnections(port));
    // Stopping the live server takes all of its publishers with it, so no process id remains.
    QVERIFY(m.ProcessIds().isEmpty());
    for (const pid_t id : running)
        QVERIFY(!processExists(id));
    // A publisher cannot start without the live server.
    QVERIFY(!m.StartPublisher(stream, QStringLiteral("无服务器")));
    QCOMPARE(m.RtmpPort(), port);  // the URLs handed out stay valid for a restart

    // The restart brings back the publishers that ran before, on the same port, so the count
    // matches the ids taken before the stop.
    QVERIFY(m.RestartLiveServer());
    QCOMPARE(m.RtmpPort(), port);
    QVERIFY(media::AcceptsConnections(port));
    QVERIFY(m.IsPublishing(stream));
    QCOMPARE(m.ProcessIds().size(), running.size());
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
    // Starts from the tools actually found and clears the ones a row lacks, so a missing program
    // is simulated on a machine that has them all.
    media::MediaTools tools = media::MediaTools::Find();
    if (!hasNginx)
        tools.nginx.clear();
    if (!hasModule)
        tools.rtmpModule.clear();
    if (!hasFfmpeg)
        tools.ffmpeg.clear();

    school::HttpServer web;
    QVERIFY(web.Start());
    media::LessonMedia m(web, tools);
    QCOMPARE(m.MissingPackages(), packages);
    // Must be set before Start, which emits the warning; QTest also fails the test if the expected
    // message never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("install the Debian package\\(s\\) ") +
                                                          QRegularExpression::escape(packages)));
    // Start reports failure whenever any package is missing, even when the live server itself
    // could run.
    QVERIFY(!m.Start(DemoData::Build()));

    // The live server needs both nginx and its RTMP module; a publisher additionally needs ffmpeg.
    const bool liveServer = hasNginx && hasModule;
    QCOMPARE(media::AcceptsConnections(m.RtmpPort()), liveServer);
    // No ffmpeg: no publisher, and no video; the video request gets no answer at all.
    QCOMPARE(m.IsPublishing(QStringLiteral("/live/1002")), liveServer && hasFfmpeg);
    const auto video = get(web.Port(), "/media/recorded/1031.mp4");
    // Status 0 is what an exchange with no answer gives, matching the video request that is never
    // answered when ffmpeg is missing.
    QCOMPARE(video.status, hasFfmpeg ? 200 : 0);
    // Stops whatever did start, so no process outlives this row.
    m.Stop();
}

QTEST_GUILESS_MAIN(TestLessonMedia)
#include "tst_lesson_media.moc"
