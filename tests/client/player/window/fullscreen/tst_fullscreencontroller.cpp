// The player's three sizes in a real window: what shows in normal size, full
// window and full screen, the floating bars along the edges and the chat overlay
// above the lower bar only in full screen, and the full-screen button mirroring
// sizes reached by the bar, the video or Esc.
#include "CustomWheelListWidget.h"
#include "FullScreenController.h"
#include "FullScreenWid.h"
#include "RecordingOwner.h"
#include "TransparentChatWid.h"
#include "VideoControl.h"
#include "VideoPlayerForm.h"
#include "VideoSubTop.h"
#include "VideoWidget.h"

#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

namespace {

struct Scene {
    RecordingOwner owner;
    QWidget window;
    QWidget* chat = new QWidget(&window);
    QWidget* videoTop = new QWidget(&window);
    QWidget* videoContent = new QWidget(&window);
    QWidget* videoBottom = new QWidget(&window);
    // Members are built in the order they are declared, so each widget is created after the parent
    // it is given: minClose after videoTop, the video and the overlay after videoContent, and
    // chatList after chat.
    QWidget* minClose = new QWidget(videoTop);
    VideoWidget* video = new VideoWidget(videoContent);
    CustomWheelListWidget* chatList = new CustomWheelListWidget(chat);
    VideoControl* bar = new VideoControl(&owner, &window);
    VideoSubTop* top = new VideoSubTop(&owner, &window);
    TransparentChatWid* overlay = new TransparentChatWid(videoContent);
    // The controller is declared last, so it is destroyed first, before any of the widgets its
    // Parts point at.
    std::unique_ptr<FullScreenController> screen;

    Scene()
    {
        // Without margins or spacing, as the player's form lays its video column out.
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(videoTop);
        column->addWidget(videoContent, 1);
        column->addWidget(videoBottom);
        column->addWidget(chat);
        // Minimum heights give the two window bars room in the column, so hiding them in full
        // screen visibly hands that room to videoContent, which the overlay test waits for.
        videoTop->setMinimumHeight(30);
        videoBottom->setMinimumHeight(40);
        FullScreenController::Parts parts;
        parts.window = &window;
        parts.chat = chat;
        parts.videoTop = videoTop;
        parts.videoBottom = videoBottom;
        parts.videoMinClose = minClose;
        parts.videoContent = videoContent;
        parts.chatList = chatList;
        parts.video = video;
        parts.bar = bar;
        parts.top = top;
        // The controller gets the overlay through a function that returns this scene's member, not
        // through the pointer itself.
        parts.overlay = [this] { return overlay; };
        screen = std::make_unique<FullScreenController>(parts);
        // The floating parts start hidden, so any of them found visible later was shown by the
        // controller.
        bar->hide();
        top->hide();
        overlay->hide();
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
};

// The window's form with its full-screen button, as the player makes the controller.
struct FormScene {
    RecordingOwner owner;
    QWidget window;
    VideoPlayerForm form;
    VideoControl* bar = nullptr;
    VideoSubTop* top = nullptr;
    TransparentChatWid* overlay = nullptr;
    std::unique_ptr<FullScreenController> screen;

    FormScene()
    {
        // Unlike Scene, this builds the player's real form and uses the controller's constructor
        // that takes the form, so the form's full-screen button and video widget are the ones the
        // controller drives.
        form.SetupUi(&window);
        bar = new VideoControl(&owner, &window);
        top = new VideoSubTop(&owner, &window);
        overlay = new TransparentChatWid(form.videoContentWid);
        bar->hide();
        top->hide();
        overlay->hide();
        // The bar, top and overlay already exist and are hidden when the controller is made from
        // them.
        screen = std::make_unique<FullScreenController>(form, &window, bar, top, [this] { return overlay; });
        window.resize(1049, 584);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
};

// How the size was reached, besides the button's own click.
enum class Road { Bar, Escape, Video };

}  // namespace

// Registering Road lets it be a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(Road)

class TestFullScreenController : public QObject {
    Q_OBJECT
private slots:
    void eachSizeShowsItsParts_data();
    void eachSizeShowsItsParts();
    void overlayShowsOnlyInFullScreen();
    void buttonMirrorsSizesReachedOtherwise_data();
    void buttonMirrorsSizesReachedOtherwise();
    void floatingPartsHideForANewLesson();
    void barsAndOverlayFollowTheWindowInFullScreen();
};

void TestFullScreenController::eachSizeShowsItsParts_data()
{
    // Each row gives the size asked for, whether the lesson is live, what must be visible
    // afterwards and the window state the size maps to.
    QTest::addColumn<bool>("full");
    QTest::addColumn<mv::info::FullType>("type");
    QTest::addColumn<bool>("live");
    QTest::addColumn<bool>("chatShown");
    QTest::addColumn<bool>("windowBars");
    QTest::addColumn<bool>("minCloseShown");
    QTest::addColumn<bool>("floatingBars");
    QTest::addColumn<Qt::WindowState>("state");

    using T = mv::info::FullType;
    QTest::newRow("full window") << true << T::FullWindow << true << false << true << true << false
                                 << Qt::WindowMaximized;
    QTest::newRow("full screen") << true << T::FullScreen << true << false << false << false << false
                                 << Qt::WindowFullScreen;
    // Back in normal size, the chat shows only for a live lesson, and minClose only for a recorded
    // one.
    QTest::newRow("back to normal, live")
        << false << T::FullScreen << true << true << true << false << false << Qt::WindowNoState;
    QTest::newRow("back to normal, recorded")
        << false << T::FullScreen << false << false << true << true << false << Qt::WindowNoState;
}

void TestFullScreenController::eachSizeShowsItsParts()
{
    QFETCH(bool, full);
    QFETCH(mv::info::FullType, type);
    QFETCH(bool, live);
    QFETCH(bool, chatShown);
    QFETCH(bool, windowBars);
    QFETCH(bool, minCloseShown);
    QFETCH(Qt::WindowState, state);

    // For the back-to-normal rows the scene first goes into full screen, so Apply(false, …) leaves
    // a real full size rather than repeating normal size.
    Scene scene;
    // Back to normal comes from full screen.
    if (!full)
        scene.screen->Apply(true, mv::info::FullType::FullScreen, live);
    scene.screen->Apply(full, type, live);
    QCOMPARE(scene.screen->IsFull(), full);
    QCOMPARE(scene.screen->Type(), type);
    // Only the maximized and full-screen bits are compared, so flags such as the active state do
    // not matter. QTRY polls because the window state can change after Apply returns: for "full
    // window" the masked state must become Qt::WindowMaximized.
    QTRY_COMPARE(scene.window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen), Qt::WindowStates(state));
    QCOMPARE(scene.chat->isVisible(), chatShown);
    QCOMPARE(scene.videoTop->isVisible(), windowBars);
    QCOMPARE(scene.videoBottom->isVisible(), windowBars);
    // minClose is a child of videoTop and so can be visible only while videoTop is. For "full
    // window" both are shown; for "back to normal, live" minClose stays hidden.
    QCOMPARE(scene.minClose->isVisible(), minCloseShown && windowBars);
    // The floating bars are checked only where they must stay hidden; in full screen they depend
    // on PlaceBars, which this test does not call.
    if (!full) {
        QVERIFY(!scene.bar->isVisible());
        QVERIFY(!scene.top->isVisible());
        QVERIFY(!scene.overlay->isVisible());
    } else if (type == mv::info::FullType::FullWindow) {
        QVERIFY(!scene.bar->isVisible());
        QVERIFY(!scene.top->isVisible());
    }
}

void TestFullScreenController::overlayShowsOnlyInFullScreen()
{
    Scene scene;
    // In normal size the request to show the overlay is ignored.
    scene.screen->ShowOverlay(true);
    QVERIFY(!scene.overlay->isVisible());

    scene.screen->Apply(true, mv::info::FullType::FullScreen, true);
    QTRY_VERIFY(scene.window.isFullScreen());
    // Entering full screen alone is not checked to show the floating bars; PlaceBars is called to
    // lay them along the edges.
    scene.screen->PlaceBars();
    // The floating bars lie along the lower and upper edges.
    QVERIFY(scene.bar->isVisible());
    QVERIFY(scene.top->isVisible());
    // geometry().bottom() is y + height − 1, so a bar flush with the lower edge ends at height −
    // 1.
    QCOMPARE(scene.bar->geometry().bottom(), scene.window.height() - 1);
    QCOMPARE(scene.bar->width(), scene.window.width());
    QCOMPARE(scene.top->y(), 0);

    scene.screen->ShowOverlay(true);
    QVERIFY(scene.overlay->isVisible());
    // The bar's top is mapped to screen coordinates and compared with the overlay's geometry,
    // which must end above it.
    QVERIFY(scene.overlay->geometry().bottom() < scene.bar->mapToGlobal(QPoint(0, 0)).y());
    scene.screen->ShowOverlay(false);
    QVERIFY(!scene.overlay->isVisible());

    scene.screen->ShowOverlay(true);
    // Leaving full screen hides a shown overlay. A request arriving afterwards, such as one sent
    // before the size changed, must not bring it back.
    scene.screen->Apply(false, mv::info::FullType::FullScreen, true);
    QVERIFY(!scene.overlay->isVisible());
    scene.screen->ShowOverlay(true);  // a call still on its way
    QVERIFY(!scene.overlay->isVisible());
}

void TestFullScreenController::buttonMirrorsSizesReachedOtherwise_data()
{
    // wasFullScreen and wasFullWindow preset the button's look before the size changes; the last
    // two columns are what the button must show afterwards.
    QTest::addColumn<bool>("wasFullScreen");
    QTest::addColumn<bool>("wasFullWindow");
    QTest::addColumn<bool>("full");
    QTest::addColumn<mv::info::FullType>("type");
    QTest::addColumn<Road>("road");
    QTest::addColumn<bool>("fullScreenShown");
    QTest::addColumn<bool>("fullWindowShown");

    using T = mv::info::FullType;
    QTest::newRow("the bar into full screen") << false << false << true << T::FullScreen << Road::Bar << true << false;
    QTest::newRow("the bar into full window") << false << false << true << T::FullWindow << Road::Bar << false << true;
    QTest::newRow("the bar back to normal") << true << false << false << T::FullScreen << Road::Bar << false << false;
    QTest::newRow("Esc from full window") << false << true << false << T::FullWindow << Road::Escape << false << false;
    // Both looks are preset here, and Esc leaves neither shown.
    QTest::newRow("Esc from full screen clears the full window too")
        << true << true << false << T::FullScreen << Road::Escape << false << false;
    QTest::newRow("the video into full screen from full window")
        << false << true << true << T::FullScreen << Road::Video << true << false;
    QTest::newRow("the video back to normal")
        << true << false << false << T::FullScreen << Road::Video << false << false;
}

void TestFullScreenController::buttonMirrorsSizesReachedOtherwise()
{
    QFETCH(bool, wasFullScreen);
    QFETCH(bool, wasFullWindow);
    QFETCH(bool, full);
    QFETCH(mv::info::FullType, type);
    QFETCH(Road, road);
    QFETCH(bool, fullScreenShown);
    QFETCH(bool, fullWindowShown);

    FormScene scene;
    FullScreenWid* button = scene.form.fullScreenWid;
    // Full window is set before full screen, so a row asking for both ends with both set on the
    // button.
    if (wasFullWindow)
        button->SetFullState(true, mv::info::FullType::FullWindow);
    if (wasFullScreen)
        button->SetFullState(true, mv::info::FullType::FullScreen);
    QSignalSpy clicked(button, &FullScreenWid::FullScreen);
    // This spy records what the video asks for when it is double-clicked, which only the Video
    // road checks.
    QSignalSpy asked(scene.form.videoWidget, &VideoWidget::UpdateFullScreen);

    // The size is applied first; each road then only mirrors it on the button. For Esc,
    // ShowOnButton gets true as its second argument.
    scene.screen->Apply(full, type, true);
    switch (road) {
    case Road::Bar:
        scene.screen->ShowOnButton(type);
        break;
    case Road::Escape:
        scene.screen->ShowOnButton(type, true);
        break;
    case Road::Video:
        scene.screen->FollowVideoRequest(full, type);
        break;
    }
    QCOMPARE(button->IsFullScreen(), fullScreenShown);
    QCOMPARE(button->IsFullWindow(), fullWindowShown);
    // Mirroring must not emit the button's own FullScreen signal, or the size would be requested a
    // second time.
    QVERIFY(clicked.isEmpty());  // mirrored, not asked for again

    if (road == Road::Video) {
        // The next double click asks for the other size.
        QTest::mouseDClick(scene.form.videoWidget, Qt::LeftButton);
        QVERIFY(!asked.isEmpty());
        QCOMPARE(asked.last().at(0).toBool(), !full);
        QCOMPARE(asked.last().at(1).value<mv::info::FullType>(), type);
    }
}

void TestFullScreenController::floatingPartsHideForANewLesson()
{
    Scene scene;
    scene.screen->Apply(true, mv::info::FullType::FullScreen, true);
    QTRY_VERIFY(scene.window.isFullScreen());
    scene.screen->PlaceBars();
    scene.screen->ShowOverlay(true);
    QVERIFY(scene.bar->isVisible());
    QVERIFY(scene.top->isVisible());
    QVERIFY(scene.overlay->isVisible());

    // HideFloating hides the bar, the top and the overlay while the window is still in full
    // screen.
    scene.screen->HideFloating();
    QVERIFY(!scene.bar->isVisible());
    QVERIFY(!scene.top->isVisible());
    QVERIFY(!scene.overlay->isVisible());
}

void TestFullScreenController::barsAndOverlayFollowTheWindowInFullScreen()
{
    Scene scene;
    // 30 px between the overlay and the lower bar, as the student sees them.
    const auto gapAboveBar = [&scene] {
        return scene.bar->mapToGlobal(QPoint(0, 0)).y() - scene.overlay->geometry().bottom() - 1;
    };
    scene.screen->Apply(true, mv::info::FullType::FullScreen, true);
    // The bar's call comes before the layout has given the hidden bars' room to
    // the video: the overlay takes its place once it has.
    scene.screen->ShowOverlay(true);
    // Waiting for videoContent to reach the window's height means the hidden window bars have
    // given up their room, and only then is the overlay's place checked.
    QTRY_COMPARE(scene.videoContent->height(), scene.window.height());
    QTRY_COMPARE(gapAboveBar(), 30);

    // The window manager fits the full-screen window to the screen afterwards.
    scene.window.setGeometry(40, 30, 1200, 900);
    QTRY_COMPARE(scene.window.size(), QSize(1200, 900));
    QTRY_COMPARE(scene.bar->geometry(), QRect(0, 900 - scene.bar->height(), 1200, scene.bar->height()));
    QCOMPARE(scene.top->geometry(), QRect(0, 0, 1200, scene.top->height()));
    QTRY_COMPARE(gapAboveBar(), 30);
    QCOMPARE(scene.overlay->x(), scene.window.mapToGlobal(QPoint(0, 0)).x());

    // A hidden overlay stays hidden; back in normal size nothing follows the window.
    scene.screen->ShowOverlay(false);
    scene.window.resize(1000, 700);
    QTRY_COMPARE(scene.bar->geometry().bottom(), 700 - 1);
    QVERIFY(!scene.overlay->isVisible());
    scene.screen->Apply(false, mv::info::FullType::FullScreen, true);
    QTRY_VERIFY(!scene.window.isFullScreen());
    // Once back in normal size, the bar's geometry is recorded, and a later resize must leave it
    // unchanged.
    const QRect barThen = scene.bar->geometry();
    scene.window.resize(900, 650);
    QTRY_COMPARE(scene.window.size(), QSize(900, 650));
    QCOMPARE(scene.bar->geometry(), barThen);
    QVERIFY(!scene.overlay->isVisible());
}

QTEST_MAIN(TestFullScreenController)
#include "tst_fullscreencontroller.moc"
