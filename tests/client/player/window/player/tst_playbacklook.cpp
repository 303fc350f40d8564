// The playing/paused look drawn in one place: the window's play button, the
// full-screen bar's and the round button over the video agree for each road, and
// the round button stays in the middle of the video.
#include "PlayPauseBtn.h"
#include "PlaybackLook.h"
#include "RecordingOwner.h"
#include "VideoControl.h"
#include "VideoPlayerForm.h"
#include "VideoWidget.h"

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

// Where the look keeps the round button: half the video's size on from the
// window's position, over the bar above the video.
QPoint Centre(const VideoPlayerForm& form, const QWidget& window, const QWidget& round)
{
    return QPoint(form.videoWidget->width() / 2 + window.x() - round.width() / 4,
                  form.videoWidget->height() / 2 + form.videoTopWid->height() + window.y());
}

}  // namespace

Q_DECLARE_METATYPE(PlaybackLook::Overlay)
Q_DECLARE_METATYPE(PlaybackLook::Bar)

class TestPlaybackLook : public QObject {
    Q_OBJECT
private slots:
    void looksAgree_data();
    void looksAgree();
    void roundButtonIsTheLooksOwn();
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
    VideoPlayerForm form;
    form.SetupUi(&window);
    QToolButton* button = form.controlVideoPlayBtn;
    auto* control = new VideoControl(&owner, &window);
    PlaybackLook look(form, control, &window);
    PlayPauseBtn* round = look.RoundButton();
    window.resize(1049, 584);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    round->show();
    round->move(0, 0);
    control->SetPlaying(false);

    look.Show(playing, overlay, bar);
    QCOMPARE(look.IsPlaying(), playing);
    QCOMPARE(button->text(), playing ? QString() : QStringLiteral("已暂停"));
    QCOMPARE(IconImage(button->icon()), SliceImage(playing ? "video_stop.png" : "stop_on.png"));
    auto* barButton = control->findChild<QToolButton*>(QStringLiteral("controlVideoPlayBtn"));
    QCOMPARE(barButton->text(), barPlaying ? QString() : QStringLiteral("已暂停"));
    QCOMPARE(IconImage(barButton->icon()), SliceImage(barPlaying ? "video_stop.png" : "stop_on.png"));
    QCOMPARE(round->IsPlaying(), playing);
    QCOMPARE(round->isVisible(), overlayShown);
    QCOMPARE(round->pos(), Centre(form, window, *round));
}

void TestPlaybackLook::roundButtonIsTheLooksOwn()
{
    QWidget window;
    VideoPlayerForm form;
    form.SetupUi(&window);
    QPointer<PlayPauseBtn> round;
    {
        PlaybackLook look(form, nullptr, &window);
        round = look.RoundButton();
        QVERIFY(round);
        QCOMPARE(round->parentWidget(), form.videoContentWid);
        window.resize(1049, 584);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!round->isVisible());

        // Without a bar the rest is drawn all the same.
        look.Show(false, PlaybackLook::Overlay::Show);
        QVERIFY(round->isVisible());
        QVERIFY(!round->IsPlaying());
        QCOMPARE(form.controlVideoPlayBtn->text(), QStringLiteral("已暂停"));

        // Moved away (the window dragged, its size changed), it is put back.
        round->move(0, 0);
        look.Centre();
        QCOMPARE(round->pos(), Centre(form, window, *round));
        look.HideOverlay();
        QVERIFY(!round->isVisible());
    }
    QVERIFY(!round);
}

QTEST_MAIN(TestPlaybackLook)
#include "tst_playbacklook.moc"
