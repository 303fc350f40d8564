// How the stream player takes what HTTP servers answer to its range requests:
// servers of the test's own that answer without ranges, with ranges other than
// those asked for, with short ranges or with ranges that say nothing true, in front
// of libvlc drawing into an X11 window under Xvfb. The stand-in's recorded lesson
// and two longer recordings made for the test are the media.
#include "ApiVideoPlay.h"
#include "LibvlcUnderX.h"
#include "LoopbackHttpServer.h"
#include "media/MediaFiles.h"
#include "MediaServer.h"
#include "StatusRecorder.h"
#include "StreamPlayerFixture.h"
#include "TestPicturePixels.h"

#include <QHash>
#include <QImage>
#include <QVector>
#include <QtTest>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

using mv::info::Play;

namespace {

constexpr qint64 kLongLengthMs = 60000;

}  // namespace

class TestStreamPlayerRanges : public StreamPlayerFixture {
    Q_OBJECT
private slots:
    // The fixture's, and a longer recording made twice.
    void initTestCase();

    void serverWithoutRangesPlaysAndSeeks();
    void rangedAnswerIsTakenForWhatItSays_data();
    void rangedAnswerIsTakenForWhatItSays();
    void shortRangedAnswersAreAskedOn_data();
    void shortRangedAnswersAreAskedOn();
    void rangedAnswersWithNothingTrueFail_data();
    void rangedAnswersWithNothingTrueFail();

private:
    // A longer recording of the stand-in's, with its index after the media (as
    // ffmpeg writes an MP4 by default) and before it.
    QByteArray longIndexAtEnd_;
    QByteArray longIndexAtStart_;
};

void TestStreamPlayerRanges::initTestCase()
{
    StreamPlayerFixture::initTestCase();
    if (QTest::currentTestFailed())
        return;

    using school::media::MediaFiles;
    const QVector<MediaFiles::Wanted> wanted = {
        {QStringLiteral("/index-at-end.mp4"), QStringLiteral("索引在后"), int(kLongLengthMs / 1000), true},
        {QStringLiteral("/index-at-start.mp4"), QStringLiteral("索引在前"), int(kLongLengthMs / 1000), false}};
    const QHash<QString, QByteArray> made = MediaFiles(school::media::MediaTools::Find()).Make(wanted);
    longIndexAtEnd_ = made.value(wanted[0].path);
    longIndexAtStart_ = made.value(wanted[1].path);
    QVERIFY(longIndexAtEnd_.size() > 100000 && longIndexAtStart_.size() > 100000);
    // ffmpeg's default puts the index ("moov") after the media data ("mdat").
    QVERIFY(longIndexAtEnd_.indexOf("moov") > longIndexAtEnd_.indexOf("mdat"));
    QVERIFY(longIndexAtStart_.indexOf("moov") < longIndexAtStart_.indexOf("mdat"));
}

void TestStreamPlayerRanges::serverWithoutRangesPlaysAndSeeks()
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

void TestStreamPlayerRanges::rangedAnswerIsTakenForWhatItSays_data()
{
    QTest::addColumn<Range>("range");
    QTest::addColumn<bool>("plays");
    QTest::newRow("the range asked for") << Range::AsAsked << true;
    QTest::newRow("the whole media") << Range::FromStart << true;
    QTest::newRow("from before the position") << Range::Before << true;
    QTest::newRow("from after the position") << Range::After << false;
}

void TestStreamPlayerRanges::rangedAnswerIsTakenForWhatItSays()
{
    QFETCH(Range, range);
    QFETCH(bool, plays);
    // The first answer breaks off after a quarter of the media: the rest is asked
    // for with a range.
    MediaServer server(recordedBytes_, Answer::CutShort, range);
    QVERIFY(server.Listening());
    player_->Play(windowOf(*video_), server.Url());
    if (plays) {
        // Past the break the picture goes on, the rest read where the answer says it
        // belongs (read elsewhere, libvlc decodes nothing of it and the picture stands).
        QTRY_VERIFY_WITH_TIMEOUT(player_->GetTime() > 8000, kRecordedStartMs + kSettleMs);
        const QImage before = windowShot(*video_);
        QTRY_VERIFY_WITH_TIMEOUT(testPictureShown(*video_) && windowShot(*video_) != before, kSettleMs);
        // And to the end.
        std::int64_t reached = 0;
        QTRY_VERIFY_WITH_TIMEOUT((reached = std::max(reached, player_->GetTime()),
                                  owner_->count(Play::Stopped) + owner_->count(Play::Error) > 0),
                                 kRecordedStartMs + kRecordedLengthMs);
        QCOMPARE(owner_->count(Play::Error), 0);
        QVERIFY2(reached >= kRecordedLengthMs - 3000, qPrintable(QString::number(reached)));
    } else {
        // Bytes that cannot be those asked for are a failure the student is told of.
        QTRY_VERIFY_WITH_TIMEOUT(owner_->count(Play::Error) == 1, kRecordedStartMs + kRecordedLengthMs);
    }
    QCOMPARE(server.RangeRequests(), 1);
}

void TestStreamPlayerRanges::shortRangedAnswersAreAskedOn_data()
{
    QTest::addColumn<bool>("indexAtEnd");
    QTest::addColumn<int>("cap");
    QTest::addColumn<bool>("seek");
    QTest::addColumn<Answer>("first");
    QTest::newRow("64 KiB, index at the end") << true << 64 * 1024 << false << Answer::Whole;
    QTest::newRow("1 MiB, index at the end, a seek to the middle") << true << 1024 * 1024 << true << Answer::Whole;
    // The rest of the media after the break is asked for with ranges, too.
    QTest::newRow("64 KiB, index at the start, the first answer cut short, a seek to the middle")
        << false << 64 * 1024 << true << Answer::CutShort;
}

void TestStreamPlayerRanges::shortRangedAnswersAreAskedOn()
{
    QFETCH(bool, indexAtEnd);
    QFETCH(int, cap);
    QFETCH(bool, seek);
    QFETCH(Answer, first);
    // The server sends at most `cap` bytes of each range asked for, and says so in
    // its Content-Range: the rest is the client's to ask for.
    MediaServer server(indexAtEnd ? longIndexAtEnd_ : longIndexAtStart_, first, Range::AsAsked, std::uint64_t(cap));
    QVERIFY(server.Listening());
    player_->Play(windowOf(*video_), server.Url());
    QTRY_VERIFY_WITH_TIMEOUT(owner_->count(Play::Playing) == 1, kRecordedStartMs);
    QTRY_COMPARE_WITH_TIMEOUT(player_->GetLength(), kLongLengthMs, kSettleMs);
    if (seek) {
        QTRY_VERIFY_WITH_TIMEOUT(player_->GetTime() > 1000, kSettleMs);
        float position = 0.5f;
        player_->Seek(position);
        QTRY_VERIFY_WITH_TIMEOUT(player_->GetTime() >= kLongLengthMs / 2 - 1000, kSettleMs);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(player_->GetTime() > 3000, kSettleMs);
    }
    // The picture goes on, read where the answers say their bytes belong.
    const QImage before = windowShot(*video_);
    QTRY_VERIFY_WITH_TIMEOUT(testPictureShown(*video_) && windowShot(*video_) != before, kSettleMs);
    // And to the end, which is the media's, not that of an answer.
    std::int64_t reached = 0;
    QTRY_VERIFY_WITH_TIMEOUT((reached = std::max(reached, player_->GetTime()),
                              owner_->count(Play::Stopped) + owner_->count(Play::Error) > 0),
                             kRecordedStartMs + kLongLengthMs);
    QCOMPARE(owner_->count(Play::Error), 0);
    QVERIFY2(reached >= kLongLengthMs - 3000, qPrintable(QString::number(reached)));
    QVERIFY(server.RangeRequests() > 1);
}

void TestStreamPlayerRanges::rangedAnswersWithNothingTrueFail_data()
{
    QTest::addColumn<Range>("range");
    QTest::newRow("an empty 206, again and again") << Range::Empty;
    QTest::newRow("a 206 that contradicts itself") << Range::Contradicting;
}

void TestStreamPlayerRanges::rangedAnswersWithNothingTrueFail()
{
    QFETCH(Range, range);
    // The first answer is honest; the index at the end makes libvlc ask for a range
    // before it can play, and every range is answered with nothing that is true.
    MediaServer server(longIndexAtEnd_, Answer::Whole, range);
    QVERIFY(server.Listening());
    player_->Play(windowOf(*video_), server.Url());
    // The student is told, rather than shown a black or frozen picture or an end.
    QTRY_VERIFY_WITH_TIMEOUT(owner_->count(Play::Error) + owner_->count(Play::Stopped) > 0,
                             kRecordedStartMs + kLongLengthMs);
    QCOMPARE(owner_->count(Play::Error), 1);
    // And the server is not asked on and on.
    const int asked = server.Requests();
    QTest::qWait(500);
    QCOMPARE(server.Requests(), asked);
    QVERIFY2(asked < 10, qPrintable(QString::number(asked)));
}

CLASSVUE_LIBVLC_TEST_MAIN(TestStreamPlayerRanges)

#include "tst_stream_player_ranges.moc"
