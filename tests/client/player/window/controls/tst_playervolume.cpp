// The player's two volumes: bounded and drawn on the window and on the full-screen
// bar, greyed while a classmate is in the audio/video room, one popup at a time
// that keeps the bar up, and kept for the next window.
#include "AudioControl.h"
#include "AudioProgressBar.h"
#include "PlayerVolume.h"
#include "RaiseHandSession.h"
#include "RecordingOwner.h"
#include "RoomViewStrip.h"
#include "SettingsStore.h"
#include "VideoControl.h"
#include "VideoPlayerForm.h"
#include "WidgetProbe.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The window's form with the bar of a live lesson, whose widgets the volumes draw on.
struct Scene {
    Scene()
    {
        form.SetupUi(&window);
        form.ShowKind(CourseTypeLive);
        speakerBtn = form.volumeBtn;
        micBtn = form.audioBtn2;
        micLevel = form.audioProgressBar;
        bar = new VideoControl(&owner, &window);
        window.show();
        micBtn->hide();
        volume = std::make_unique<PlayerVolume>(form, bar, &window);
    }

    QPushButton* BarButton() const { return bar->findChild<QPushButton*>(QStringLiteral("volumeBtn")); }
    QSlider* PopupSlider() const
    {
        auto* popup = window.findChild<AudioControl*>();
        return popup ? popup->findChild<QSlider*>() : nullptr;
    }

    RecordingOwner owner;
    QWidget window;
    VideoPlayerForm form;
    QPushButton* speakerBtn = nullptr;
    QPushButton* micBtn = nullptr;
    AudioProgressBar* micLevel = nullptr;
    VideoControl* bar = nullptr;
    std::unique_ptr<PlayerVolume> volume;
};

}  // namespace

class TestPlayerVolume : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void speakerIsBoundedAndDrawn_data();
    void speakerIsBoundedAndDrawn();
    void speakerIsGreyedWhileAClassmateIsInTheRoom();
    void onePopupAtATimeKeepsTheBarUp();
    void volumesAreKeptForTheNextWindow();
    void speakerFollowsTheRoom();

private:
    QTemporaryDir home_;
};

void TestPlayerVolume::initTestCase()
{
    QVERIFY(home_.isValid());
    qputenv("XDG_DATA_HOME", home_.path().toUtf8());
    QVERIFY(MakeAppDataFolder());
}

void TestPlayerVolume::speakerIsBoundedAndDrawn_data()
{
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("kept");
    QTest::addColumn<QString>("icon");

    QTest::newRow("below the range: muted") << -5 << 0 << probe::Slice("sound_mute.png");
    QTest::newRow("zero: muted") << 0 << 0 << probe::Slice("sound_mute.png");
    QTest::newRow("lowest audible") << 1 << 1 << probe::Slice("sourd_off.png");
    QTest::newRow("above the range") << 150 << 100 << probe::Slice("sourd_off.png");
}

void TestPlayerVolume::speakerIsBoundedAndDrawn()
{
    QFETCH(int, asked);
    QFETCH(int, kept);
    QFETCH(QString, icon);

    Scene scene;
    // From the other look, so that a missing redraw shows.
    scene.volume->SetSpeaker(kept == 0 ? 60 : 0);
    scene.volume->SetSpeaker(asked);
    QCOMPARE(scene.volume->Speaker(), kept);
    QVERIFY(probe::IconIs(scene.speakerBtn, icon));
    QVERIFY(probe::IconIs(scene.BarButton(), icon));
}

void TestPlayerVolume::speakerIsGreyedWhileAClassmateIsInTheRoom()
{
    Scene scene;
    scene.volume->SetSpeaker(0);
    scene.volume->SetSpeakerEnabled(false);
    QVERIFY(!scene.speakerBtn->isEnabled());
    QVERIFY(!scene.BarButton()->isEnabled());
    QVERIFY(probe::IconIs(scene.speakerBtn, probe::Slice("sourd_off2.png")));
    QVERIFY(scene.micBtn->isVisible());

    // Back on, the button shows the kept volume again: muted here.
    scene.volume->SetSpeakerEnabled(true);
    QVERIFY(scene.speakerBtn->isEnabled());
    QVERIFY(scene.BarButton()->isEnabled());
    QVERIFY(probe::IconIs(scene.speakerBtn, probe::Slice("sound_mute.png")));
    QVERIFY(!scene.micBtn->isVisible());
    QCOMPARE(scene.volume->Speaker(), 0);
}

void TestPlayerVolume::onePopupAtATimeKeepsTheBarUp()
{
    Scene scene;
    scene.volume->SetSpeaker(40);
    QSignalSpy chosen(scene.volume.get(), &PlayerVolume::SpeakerChosen);
    QSignalSpy micChanged(scene.volume.get(), &PlayerVolume::MicChanged);

    scene.volume->OpenSpeakerPopup();
    scene.volume->OpenSpeakerPopup();
    QTRY_COMPARE(scene.window.findChildren<AudioControl*>().size(), 1);
    QVERIFY(!scene.bar->IsAutoHide());
    QCOMPARE(scene.PopupSlider()->value(), 40);
    QVERIFY(chosen.isEmpty());  // opening at the kept value is no choice

    // The speaker's slider reports; applying is the window's (the stream's too).
    scene.PopupSlider()->setValue(70);
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.first().first().toInt(), 70);
    QCOMPARE(scene.volume->Speaker(), 40);

    // The microphone's replaces it and keeps what it sets.
    scene.volume->OpenMicPopup();
    QTRY_COMPARE(scene.window.findChildren<AudioControl*>().size(), 1);
    QCOMPARE(scene.PopupSlider()->value(), scene.volume->Mic());
    scene.PopupSlider()->setValue(20);
    QCOMPARE(scene.volume->Mic(), 20);
    QCOMPARE(scene.micLevel->value(), 20);
    QCOMPARE(micChanged.size(), 1);
    QCOMPARE(micChanged.first().first().toInt(), 20);
    QCOMPARE(chosen.size(), 1);

    // Hidden (a click elsewhere), the bar hides on its own again.
    scene.window.findChild<AudioControl*>()->hide();
    QVERIFY(scene.bar->IsAutoHide());
    scene.volume->ClosePopup();
    QVERIFY(scene.window.findChild<AudioControl*>() == nullptr);
}

void TestPlayerVolume::volumesAreKeptForTheNextWindow()
{
    {
        Scene first;
        first.volume->Load();
        first.volume->SetSpeaker(0);
        first.volume->OpenMicPopup();
        first.PopupSlider()->setValue(35);
        first.volume->Save();
    }
    Scene next;
    next.volume->Load();
    QCOMPARE(next.volume->Speaker(), 0);
    QCOMPARE(next.volume->Mic(), 35);
    // Loaded volumes are drawn as set ones are.
    QVERIFY(probe::IconIs(next.speakerBtn, probe::Slice("sound_mute.png")));
    QVERIFY(probe::IconIs(next.BarButton(), probe::Slice("sound_mute.png")));
}

void TestPlayerVolume::speakerFollowsTheRoom()
{
    Scene scene;
    scene.volume->SetSpeaker(60);
    RoomViewStrip views(scene.form.tinyclassWid2, scene.form.tinyclassWid, scene.form.tinyclassFullScreenWid2,
                        scene.form.tinyclassFullScreenWid);
    RaiseHandSession session(nullptr, &views, nullptr);
    scene.volume->FollowRoom(&session);
    QSignalSpy broadcast(scene.volume.get(), &PlayerVolume::BroadcastChanged);

    // A classmate's view: the speaker is off, the microphone's button shows.
    emit session.RemoteViewAdded();
    QVERIFY(!scene.speakerBtn->isEnabled());
    QVERIFY(!scene.BarButton()->isEnabled());
    QVERIFY(scene.micBtn->isVisible());
    QVERIFY(broadcast.isEmpty());

    // Media on (without an audio/video object they never are): the stream is told.
    emit session.RoomMediaStarted();
    QCOMPARE(broadcast.size(), 1);
    QCOMPARE(broadcast.last().first().toInt(), scene.volume->Broadcast());

    // The room left: the speaker is back and the stream takes its volume again.
    session.Leave();
    QVERIFY(scene.speakerBtn->isEnabled());
    QVERIFY(!scene.micBtn->isVisible());
    QVERIFY(probe::IconIs(scene.speakerBtn, probe::Slice("sourd_off.png")));
    QCOMPARE(broadcast.size(), 2);
    QCOMPARE(broadcast.last().first().toInt(), 60);
    QCOMPARE(scene.volume->Broadcast(), 60);
}

QTEST_MAIN(TestPlayerVolume)
#include "tst_playervolume.moc"
