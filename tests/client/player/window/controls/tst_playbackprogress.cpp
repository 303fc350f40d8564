// The times and progress of recorded lessons and replays on the window's bar and
// the full-screen bar, and the seek position a move of the progress bar asks for.
#include "PlaybackProgress.h"
#include "RecordingOwner.h"
#include "VideoControl.h"
#include "VideoPlayerForm.h"
#include "VideoProgressBar.h"

#include <QLabel>
#include <QSlider>
#include <QtTest>

namespace {

// Members are destroyed in reverse order, so the window, and with it the bar it parents, goes
// before the recording owner the bar was built with.
struct Scene {
    Scene()
    {
        // The form fills the window first, and the full-screen bar is then added as one more
        // child, so one test sees both bars side by side.
        form.SetupUi(&window);
        bar = new VideoControl(&owner, &window);
    }

    // The label is looked up by object name inside the bar only, so a name that the form also uses
    // still reads the bar's copy; the name must exist there.
    QString BarLabel(const char* name) const { return bar->findChild<QLabel*>(QLatin1String(name))->text(); }

    RecordingOwner owner;
    QWidget window;
    VideoPlayerForm form;
    VideoControl* bar = nullptr;
};

}  // namespace

class TestPlaybackProgress : public QObject {
    Q_OBJECT
private slots:
    void timeText_data();
    void timeText();
    void lengthAndTimeShowOnBothBars();
    void seekPositionNeedsTheLength_data();
    void seekPositionNeedsTheLength();
};

void TestPlaybackProgress::timeText_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");

    // Each part is written without zero padding as hours:minutes:seconds.
    QTest::newRow("zero") << qint64(0) << "0:0:0";
    QTest::newRow("under a minute") << qint64(59) << "0:0:59";
    QTest::newRow("no leading zeros") << qint64(61) << "0:1:1";
    QTest::newRow("an hour") << qint64(3600) << "1:0:0";
    // 90061 s is 25·3600 + 60 + 1, so the hours keep counting past 24 as "25:1:1".
    QTest::newRow("past a day: hours go on") << qint64(90061) << "25:1:1";
}

void TestPlaybackProgress::timeText()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(PlaybackProgress::TimeText(seconds), text);
}

void TestPlaybackProgress::lengthAndTimeShowOnBothBars()
{
    Scene scene;
    PlaybackProgress progress(scene.form, scene.bar);

    // Lengths are in milliseconds: 3725000 ms is 3725 s, or 1 h 2 min 5 s, giving "1:2:5", and the
    // slider's maximum takes the raw millisecond value.
    progress.SetLength(3725000);
    QCOMPARE(scene.form.totalTimeLab->text(), QStringLiteral("1:2:5"));
    QCOMPARE(scene.BarLabel("totalTimeLab"), QStringLiteral("1:2:5"));
    QCOMPARE(scene.form.videoProgressBar->Slider()->maximum(), 3725000);

    // The bars show the time one second on.
    progress.SetTime(60000);
    // 60000 ms plus one second is 61000 ms, shown as "0:1:1".
    QCOMPARE(scene.form.currentTimeLab->text(), QStringLiteral("0:1:1"));
    QCOMPARE(scene.BarLabel("currentTimeLab"), QStringLiteral("0:1:1"));
    QCOMPARE(scene.form.videoProgressBar->Slider()->value(), 61000);
    // Progress() reads the full-screen bar's slider, so both sliders hold the same value.
    QCOMPARE(scene.bar->Progress(), 61000);

    // A length not known (yet) keeps the total shown.
    progress.SetLength(0);
    QCOMPARE(scene.form.totalTimeLab->text(), QStringLiteral("1:2:5"));
    QCOMPARE(scene.BarLabel("totalTimeLab"), QStringLiteral("1:2:5"));
}

void TestPlaybackProgress::seekPositionNeedsTheLength_data()
{
    QTest::addColumn<qint64>("length");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("seeks");
    QTest::addColumn<float>("position");

    // The asked position is value / length: 50 / 200 = 0.25 and 200 / 200 = 1.0, while a length of
    // 0 gives no position at all.
    QTest::newRow("length not known") << qint64(0) << 50 << false << 0.0f;
    QTest::newRow("a quarter") << qint64(200) << 50 << true << 0.25f;
    QTest::newRow("the start") << qint64(200) << 0 << true << 0.0f;
    QTest::newRow("the end") << qint64(200) << 200 << true << 1.0f;
}

void TestPlaybackProgress::seekPositionNeedsTheLength()
{
    QFETCH(qint64, length);
    QFETCH(int, value);
    QFETCH(bool, seeks);
    QFETCH(float, position);

    Scene scene;
    PlaybackProgress progress(scene.form, scene.bar);
    progress.SetLength(length);
    // SeekPosition hands back an empty optional when there is no position to seek to.
    const std::optional<float> asked = progress.SeekPosition(value);
    QCOMPARE(asked.has_value(), seeks);
    if (seeks)
        QCOMPARE(*asked, position);
}

// QTEST_MAIN makes the application object and runs every private slot, each data-driven test once
// per row.
QTEST_MAIN(TestPlaybackProgress)
#include "tst_playbackprogress.moc"
