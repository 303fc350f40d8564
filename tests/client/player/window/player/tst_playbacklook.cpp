// The playing/paused look drawn in one place: the window's play button, the
// full-screen bar's and the round button over the video agree for each road.
#include "PlayPauseBtn.h"
#include "PlaybackLook.h"
#include "RecordingOwner.h"
#include "VideoControl.h"

#include <QToolButton>
#include <QtTest>

namespace {

QImage IconImage(const QIcon& icon)
{
    return icon.pixmap(QSize(16, 16)).toImage();
}

QImage SliceImage(const char* file)
{
    return IconImage(QIcon(QStringLiteral(":/Classvue/Resources/slices/") + QLatin1String(file)));
}

}  // namespace

Q_DECLARE_METATYPE(PlaybackLook::Overlay)
Q_DECLARE_METATYPE(PlaybackLook::Bar)

class TestPlaybackLook : public QObject {
    Q_OBJECT
private slots:
    void looksAgree_data();
    void looksAgree();
};

void TestPlaybackLook::looksAgree_data()
{
    QTest::addColumn<bool>("playing");
    QTest::addColumn<PlaybackLook::Overlay>("overlay");
    QTest::addColumn<PlaybackLook::Bar>("bar");
    QTest::addColumn<bool>("overlayShown");
    QTest::addColumn<bool>("barPlaying");

    using O = PlaybackLook::Overlay;
    using B = PlaybackLook::Bar;
    // The bar starts paused; "Keep" leaves it so.
    QTest::newRow("reset: playing, round button hidden, bar kept") << true << O::Hide << B::Keep << false << false;
    QTest::newRow("stream plays: round button kept") << true << O::Keep << B::Follow << true << true;
    QTest::newRow("stopped or failed: paused, round button shown") << false << O::Show << B::Follow << true << false;
    QTest::newRow("resumed by a click") << true << O::Show << B::Follow << true << true;
}

void TestPlaybackLook::looksAgree()
{
    QFETCH(bool, playing);
    QFETCH(PlaybackLook::Overlay, overlay);
    QFETCH(PlaybackLook::Bar, bar);
    QFETCH(bool, overlayShown);
    QFETCH(bool, barPlaying);

    // The two looks differ, so that comparing icons tells them apart.
    QVERIFY(!SliceImage("video_stop.png").isNull());
    QVERIFY(SliceImage("video_stop.png") != SliceImage("stop_on.png"));

    QWidget window;
    RecordingOwner owner;
    auto* button = new QToolButton(&window);
    auto* control = new VideoControl(&owner, &window);
    auto* round = new PlayPauseBtn(&window);
    window.show();
    round->show();
    control->SetPlaying(false);
    int centred = 0;
    PlaybackLook look(button, control, round, [&centred] { ++centred; });

    look.Show(playing, overlay, bar);
    QCOMPARE(look.IsPlaying(), playing);
    QCOMPARE(button->text(), playing ? QString() : QStringLiteral("已暂停"));
    QCOMPARE(IconImage(button->icon()), SliceImage(playing ? "video_stop.png" : "stop_on.png"));
    auto* barButton = control->findChild<QToolButton*>(QStringLiteral("controlVideoPlayBtn"));
    QCOMPARE(barButton->text(), barPlaying ? QString() : QStringLiteral("已暂停"));
    QCOMPARE(IconImage(barButton->icon()), SliceImage(barPlaying ? "video_stop.png" : "stop_on.png"));
    QCOMPARE(round->IsPlaying(), playing);
    QCOMPARE(round->isVisible(), overlayShown);
    QCOMPARE(centred, 1);
}

QTEST_MAIN(TestPlaybackLook)
#include "tst_playbacklook.moc"
