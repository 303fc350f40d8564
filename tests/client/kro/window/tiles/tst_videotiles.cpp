// The video tiles and their pop-out window, with the audio/video stand-in drawing
// into their render widgets: photo until there is video, the generated frames in
// the render widget, the hover buttons, rotation in quarter turns, pop-out and
// restore keeping the view, every way the pop-out window ends, its move and
// resize, names, photos and the speaking indicator.
#include <QtTest>

#include <QLabel>
#include <QNetworkReply>
#include <QVBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QWindow>

#include <X11/Xlib.h>

#include <memory>

#include "AvViewFrames.h"
#include "ExternalWindow.h"
#include "IVYNCCloud.h"
#include "LogRecorder.h"
#include "OutsideText.h"
#include "SchoolStandin.h"
#include "VideoRender.h"
#include "WindowTestSupport.h"

namespace {

// initTestCase starts standin_ and exports both its web base URL and its classroom address. init
// takes a fresh library instance from getVYNCShareInstance. cleanup stops the local preview,
// leaves the room, destroys the instance and takes kTeacher out of the room, so a case that calls
// EnterRoom starts from no room. MakeTile builds each tile as a VideoRender filling a fixed 114 x
// 90 container. What the library draws is read back from the X server with GrabX and judged by
// avFrameShare. Pop-out cases build ExternalWindow directly, feed it TransportVideoData and read
// what comes back in its signals.
const char* const kStudent = "student_7001";
// kTeacher is put into the room only by standin_.Classroom().EnterRoom, and cleanup takes it out
// after every case.
const char* const kTeacher = "teacher_7";
// The room id both the student and kTeacher enter.
constexpr uint32_t kRoom = 7101;
// The synthetic camera's first frames in a newly shown window can take seconds in
// the sanitizer build on a busy machine.
constexpr int kDrawWait = testsupport::kWaitLimitMs;

// grabWindow with the native id returns what is on screen for that window, so the widget must be
// shown and exposed before a grab.
QImage GrabX(const QWidget* widget)
{
    // The library draws into the X window itself: read it from the X server.
    return QGuiApplication::primaryScreen()->grabWindow(widget->winId()).toImage();
}

// A real PNG of width x height one-bit grey pixels, all black: a few kilobytes per
// megapixel, so a file of 20,000 x 20,000 pixels stays small.
QByteArray SparsePng(int width, int height)
{
    // Bitwise CRC-32 as PNG specifies: it starts all ones, uses the reflected polynomial and
    // inverts at the end. 0u - (value & 1u) is all ones only when the low bit is set, so the
    // polynomial is XORed in only then.
    const auto crc = [](const QByteArray& bytes) {
        quint32 value = 0xffffffffu;
        for (const char byte : bytes) {
            value ^= quint8(byte);
            for (int bit = 0; bit < 8; ++bit)
                value = (value >> 1) ^ (0xedb88320u & (0u - (value & 1u)));
        }
        return ~value;
    };
    // PNG stores lengths, sizes and CRCs big-endian, most significant byte first.
    const auto be32 = [](quint32 value) {
        QByteArray bytes(4, '\0');
        for (int i = 0; i < 4; ++i)
            bytes[i] = char(value >> (24 - 8 * i));
        return bytes;
    };
    const auto chunk = [&](const char* type, const QByteArray& data) {
        const QByteArray typed = QByteArray(type) + data;
        // The length counts the data only, while the CRC covers type and data together, as PNG
        // chunks need.
        return be32(quint32(data.size())) + typed + be32(crc(typed));
    };
    QByteArray header = be32(quint32(width)) + be32(quint32(height));
    header += QByteArray("\x01\x00\x00\x00\x00", 5);  // depth 1, grey, no interlace
    // Each row: filter byte 0 and the packed pixels. qCompress gives a zlib stream
    // after its own four-byte length.
    const QByteArray rows(qsizetype(height) * (1 + (width + 7) / 8), '\0');
    // The eight-byte PNG signature, then IHDR, a single IDAT with the whole stream, and an empty
    // IEND.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", qCompress(rows, 9).mid(4)) +
           chunk("IEND", QByteArray());
}

// 84 x 84 is the size the tests expect a tile to keep when no new photo replaces the one set.
QPixmap Filled(const QColor& color, int side = 84)
{
    QPixmap pixmap(side, side);
    pixmap.fill(color);
    return pixmap;
}

// The pointer moved over the widget by the X server, so the native render window
// gets its motion as from a real mouse.
void Hover(QWidget* widget, const QPoint& pos)
{
    // Every hover in this file goes through this helper, so the pointer can be moved differently
    // in one place.
    QTest::mouseMove(widget, pos);
}

// The window manager's close: WM_DELETE_WINDOW sent to the window.
void WindowManagerClose(QWidget* window)
{
    // Its own connection to the X server, opened and closed on each call.
    Display* display = XOpenDisplay(nullptr);
    QVERIFY(display);
    XEvent event = {};
    event.xclient.type = ClientMessage;
    // winId is the X window id here, the window the window manager's close message is addressed
    // to.
    event.xclient.window = static_cast<Window>(window->winId());
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // An empty event mask with propagate off sends the event to the client that created the
    // window, that is, this process.
    XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
    // Flushed so the message is sent before the connection is closed.
    XFlush(display);
    XCloseDisplay(display);
}

// A tile in its 114 x 90 container, as the classroom window lays it out.
struct Tile {
    // Owns the tile: the render is a Qt child of the container, so resetting the container
    // destroys the VideoRender too.
    std::unique_ptr<QWidget> container;
    // Not owned; it points into the container.
    VideoRender* render = nullptr;
};

// Zero margins and spacing make the render fill the whole 114 x 90. The tile is not shown, so each
// caller decides when to show it.
Tile MakeTile(const QPoint& at)
{
    Tile tile;
    tile.container = std::make_unique<QWidget>();
    tile.container->setFixedSize(114, 90);
    auto* layout = new QVBoxLayout(tile.container.get());
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    tile.render = new VideoRender(tile.container.get());
    layout->addWidget(tile.render);
    tile.container->move(at);
    return tile;
}

// The stacked widget's current page: headicon_wid_ while the photo shows, or the render widget
// once video is active.
QWidget* Page(VideoRender* tile)
{
    return tile->findChild<QStackedWidget*>(QStringLiteral("render_stacked_wid_"))->currentWidget();
}

// findChild searches all descendants by object name and gives null if none matches.
QLabel* Label(QWidget* parent, const char* name)
{
    return parent->findChild<QLabel*>(QString::fromLatin1(name));
}

QPushButton* Button(QWidget* parent, const char* name)
{
    return parent->findChild<QPushButton*>(QString::fromLatin1(name));
}

}  // namespace

class TestVideoTiles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void photoUntilVideoThenTheTeachersFrames();
    void failedPhotoKeepsTheEarlierOne_data();
    void failedPhotoKeepsTheEarlierOne();
    void photoReplyGoesWithTheTile();
    void largePhotosDecodeBounded_data();
    void largePhotosDecodeBounded();
    void namesAsPlainTextElided_data();
    void namesAsPlainTextElided();
    void hoverShowsButtonsThatHideAgain();
    void rotationInFourQuarterTurns();
    void rotateWithoutVideoAsksForEmptyPopOut();
    void popOutAndRestoreKeepTheView();
    void externalWindowAsksForOneRestore_data();
    void externalWindowAsksForOneRestore();
    void externalWindowMovesAndResizes();
    void speakingIndicatorFollowsTheVolumes();

private:
    void EnterRoom();

    school::SchoolStandin standin_;
    // Set in init and cleared in cleanup, so it is valid only inside a case.
    IVYNCCloud* cloud_ = nullptr;
    // Kept as a member so the pointer passed as userSig stays valid after EnterRoom returns.
    std::string sig_;
};

void TestVideoTiles::initTestCase()
{
    // Registered before any spy below reads std::string, VideoRotate or TransportVideoData out of
    // a signal's arguments.
    RegisterVideoTileTypes();
    QVERIFY(standin_.Start());
    qputenv("CLASSVUE_WEB_BASE_URL", standin_.BaseUrl().toUtf8());
    qputenv("CLASSVUE_CLASSROOM_ADDRESS", standin_.ClassroomAddress().toUtf8());
}

void TestVideoTiles::init()
{
    standin_.Http().ClearScripts();
    standin_.Http().ClearRequests();
    cloud_ = getVYNCShareInstance();
}

void TestVideoTiles::cleanup()
{
    // Stop, exit and destroy run in this order for every case, including those that never entered
    // a room or started a preview.
    cloud_->stopLocalPreview();
    cloud_->exitRoom();
    destroyVYNCShareInstance();
    cloud_ = nullptr;
    // The teacher leaves last, after the student's library instance is gone.
    standin_.Classroom().ExitRoom(kTeacher);
}

void TestVideoTiles::cleanupTestCase()
{
    standin_.Stop();
}

void TestVideoTiles::EnterRoom()
{
    // The student signs in to the classroom service with a signature it issued.
    struct Entered : IVYNCCloudCallback {
        bool entered = false;
        void onEnterRoom(int64_t) override { entered = true; }
    } entered;
    // The callback is local, so it is added only for the wait and removed before it leaves scope.
    cloud_->addCallback(&entered);
    // A signature from standin_ for kStudent, with 3600 as its second argument.
    sig_ = standin_.Classroom().MakeUserSig(kStudent, 3600);
    VYNCParams params;
    params.sdkAppId = static_cast<int>(standin_.Classroom().SdkAppId());
    params.userId = kStudent;
    params.userSig = sig_.c_str();
    params.roomId = kRoom;
    cloud_->enterRoom(params, VYNCAppSceneVideoCall);
    // Waits until the library reports onEnterRoom for the student.
    QTRY_VERIFY(entered.entered);
    cloud_->removeCallback(&entered);
}

void TestVideoTiles::photoUntilVideoThenTheTeachersFrames()
{
    // The teacher is placed in the room before the student enters.
    standin_.Classroom().EnterRoom(kTeacher, kRoom);
    EnterRoom();
    Tile tile = MakeTile(QPoint(40, 40));
    VideoRender* render = tile.render;
    render->SetIsTeacher(true);
    render->SetUserId(QString::fromLatin1(kTeacher));
    render->SetVideoActive(false);
    // With video off and a photo URL set, the tile must fetch the photo and show its photo page.
    render->SetPhotoUrl(standin_.BaseUrl() + QStringLiteral("/Uploads/head/504.png"));
    tile.container->show();
    QVERIFY(QTest::qWaitForWindowExposed(tile.container.get()));

    QCOMPARE(Page(render)->objectName(), QStringLiteral("headicon_wid_"));
    QLabel* photo = Label(render, "headiconLab");
    QTRY_VERIFY(!photo->pixmap(Qt::ReturnByValue).isNull());
    // The tile's label shows the photo at 42 x 42.
    QCOMPARE(photo->pixmap(Qt::ReturnByValue).size(), QSize(42, 42));
    QVERIFY(!render->VideoData().photo.isNull());  // kept at full size for a pop-out
    QVERIFY(Label(render, "teacherLogo")->isVisible());
    // A teacher tile's name reads 老师, with the teacher logo shown.
    QCOMPARE(Label(render, "nameLab")->text(), QStringLiteral("老师"));
    QTest::qWait(100);
    QVERIFY(windowtest::SaveScreenshot(GrabX(tile.container.get()), QStringLiteral("VideoRender-photo")));

    // The teacher's camera comes on: the window switches the page and starts the view.
    QVERIFY(standin_.Classroom().PublishCamera(kTeacher, true));
    render->SetVideoActive(true);
    QCOMPARE(Page(render), render->GetRenderWid());
    // Fill mode 0 and the render widget's native window as the target, as the window does when the
    // camera comes on.
    cloud_->setRemoteViewFillMode(kTeacher, 0);
    cloud_->startRemoteView(kTeacher, render->GetRenderWid()->winId());
    // Over 0.8 of the grabbed window must be generated frame. kDrawWait allows for slow first
    // frames.
    QTRY_VERIFY_WITH_TIMEOUT(avFrameShare(GrabX(render->GetRenderWid())) > 0.8, kDrawWait);
    const QImage first = GrabX(render->GetRenderWid());
    QTRY_VERIFY(GrabX(render->GetRenderWid()) != first);  // frames keep coming
    QVERIFY(windowtest::SaveScreenshot(GrabX(tile.container.get()), QStringLiteral("VideoRender-video")));
    // Stopped before cleanup leaves the room.
    cloud_->stopRemoteView(kTeacher);
}

void TestVideoTiles::failedPhotoKeepsTheEarlierOne_data()
{
    QTest::addColumn<QString>("url");
    // An empty path marks a URL that must cause no HTTP request at all.
    QTest::addColumn<QString>("path");  // the request the service sees; empty: none
    QTest::newRow("not found") << QStringLiteral("/Uploads/head/missing.gif")
                               << QStringLiteral("/Uploads/head/missing.gif");
    QTest::newRow("not a picture") << QStringLiteral("/Wap/clientVersionComparison")
                                   << QStringLiteral("/Wap/clientVersionComparison");
    QTest::newRow("not a web URL") << QStringLiteral("file:///etc/hostname") << QString();
    // Neither the address logged nor the failure's text may carry the query.
    QTest::newRow("not found, token in the query") << QStringLiteral("/Uploads/head/missing.gif?token=secret#secret")
                                                   << QStringLiteral("/Uploads/head/missing.gif");
}

void TestVideoTiles::failedPhotoKeepsTheEarlierOne()
{
    QFETCH(QString, url);
    QFETCH(QString, path);
    // Paths get the service's base URL. The file URL is passed as it stands.
    if (url.startsWith(QLatin1Char('/')))
        url = standin_.BaseUrl() + url;
    Tile tile = MakeTile(QPoint(40, 40));
    // A red photo is set first, so the tile's photo after a failed fetch shows whether the earlier
    // one was kept.
    tile.render->SetPhoto(Filled(Qt::red));
    // Records the log output from here on, so whatever the failed fetch logs is checked.
    testsupport::LogRecorder log;
    tile.render->SetPhotoUrl(url);
    if (!path.isEmpty())
        QTRY_COMPARE(standin_.Http().RequestCount(path), 1);
    // Gives the failure time to be handled before the checks.
    QTest::qWait(300);
    QVERIFY2(!log.Text().contains(QLatin1String("secret")), qPrintable(log.Text()));
    QVERIFY(!tile.render->findChild<QNetworkReply*>());  // freed also on failure
    const QImage shown = Label(tile.render, "headiconLab")->pixmap(Qt::ReturnByValue).toImage();
    QCOMPARE(shown.size(), QSize(42, 42));
    QCOMPARE(QColor(shown.pixel(20, 20)), QColor(Qt::red));
    // The full-size photo in VideoData is still the red one too.
    QCOMPARE(QColor(tile.render->VideoData().photo.toImage().pixel(5, 5)), QColor(Qt::red));
}

void TestVideoTiles::largePhotosDecodeBounded_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("shown");
    // Past the pixel bound: refused from its header, the earlier photo stays.
    QTest::newRow("20,000 x 20,000") << QSize(20000, 20000) << false;
    // 10,000 x 5,001 is 50,005,000 pixels, one row of 10,000 pixels more than 10,000 x 5,000. It
    // is refused like the much larger picture.
    QTest::newRow("one row past the bound") << QSize(10000, 5001) << false;
    // Within it: decoded straight to the tile's size.
    QTest::newRow("4,000 x 3,000") << QSize(4000, 3000) << true;
}

void TestVideoTiles::largePhotosDecodeBounded()
{
    QFETCH(QSize, size);
    QFETCH(bool, shown);
    const QString path = QStringLiteral("/Uploads/head/large.png");
    // standin_ answers this path with the generated PNG bytes and an image/png type.
    standin_.Http().SetReply(path, school::HttpReply::Bytes("image/png", SparsePng(size.width(), size.height())));
    Tile tile = MakeTile(QPoint(40, 40));
    tile.render->SetPhoto(Filled(Qt::red));
    tile.render->SetPhotoUrl(standin_.BaseUrl() + path);
    QTRY_COMPARE(standin_.Http().RequestCount(path), 1);
    // Waits until the reply is gone, so the result has been handled before the photo is read.
    QTRY_VERIFY(!tile.render->findChild<QNetworkReply*>());
    const QImage photo = tile.render->VideoData().photo.toImage();
    // An accepted photo is stored at the tile's 42 x 42. A refused one leaves the earlier 84 x 84
    // red photo in place.
    QCOMPARE(photo.size(), shown ? QSize(42, 42) : QSize(84, 84));
    // All-zero grey pixels decode to black.
    QCOMPARE(QColor(photo.pixel(5, 5)), shown ? QColor(Qt::black) : QColor(Qt::red));
    QCOMPARE(Label(tile.render, "headiconLab")->pixmap(Qt::ReturnByValue).size(), QSize(42, 42));
}

void TestVideoTiles::photoReplyGoesWithTheTile()
{
    const QString path = QStringLiteral("/Uploads/head/slow.png");
    // The answer is delayed by 3000, so the reply is still open when the tile goes.
    standin_.Http().DelayAnswer(path, 3000);
    Tile tile = MakeTile(QPoint(40, 40));
    tile.render->SetPhotoUrl(standin_.BaseUrl() + path);
    QTRY_COMPARE(standin_.Http().RequestCount(path), 1);
    QPointer<QNetworkReply> reply = tile.render->findChild<QNetworkReply*>();
    QVERIFY(reply);
    tile.container.reset();  // the tile goes before its photo arrives
    // The reply is gone at once, with no event loop run, because it was a child of the tile.
    QVERIFY(reply.isNull());
}

void TestVideoTiles::namesAsPlainTextElided_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isTeacher");
    QTest::addColumn<bool>("isSelf");
    // An empty shown value means the name must come out elided, not as a fixed text.
    QTest::addColumn<QString>("shown");  // empty: elided
    QTest::newRow("short name") << QStringLiteral("王小明") << false << false << QStringLiteral("王小明");
    QTest::newRow("markup stays text") << QStringLiteral("<b>李") << false << false << QStringLiteral("<b>李");
    QTest::newRow("long name elided") << QStringLiteral("欧阳诸葛司马上官东方慕容") << false << false << QString();
    QTest::newRow("teacher") << QStringLiteral("张老师很长的名字") << true << false << QStringLiteral("老师");
    QTest::newRow("self") << QStringLiteral("林小雨") << false << true << QStringLiteral("我");
    // Cut before it is elided or kept: the tile and its pop-out hold no more than
    // a name label lays out.
    QTest::newRow("name of two million characters")
        << QStringLiteral("\u202E") + QString(2 * 1024 * 1024, QChar(0x540D)) << false << false << QString();
}

void TestVideoTiles::namesAsPlainTextElided()
{
    QFETCH(QString, name);
    QFETCH(bool, isTeacher);
    QFETCH(bool, isSelf);
    QFETCH(QString, shown);

    Tile tile = MakeTile(QPoint(40, 40));
    tile.render->SetIsTeacher(isTeacher);
    tile.render->SetUserName(name);
    tile.render->SetIsSelf(isSelf);
    // For teacher rows the flag is set again after the name and the self flag, so the last call
    // the tile sees is SetIsTeacher(true).
    if (isTeacher)
        tile.render->SetIsTeacher(true);
    tile.container->show();
    QVERIFY(QTest::qWaitForWindowExposed(tile.container.get()));
    QLabel* label = Label(tile.render, "nameLab");
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(Label(tile.render, "teacherLogo")->isVisible(), isTeacher);
    if (shown.isEmpty()) {
        // Elided names end in the ellipsis U+2026 and fit within 65 px.
        QVERIFY(label->text().endsWith(QChar(0x2026)));
        QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= 65);
    } else {
        QCOMPARE(label->text(), shown);
    }
    if (!isTeacher && !isSelf)
        QCOMPARE(tile.render->VideoData().userName, ShownMemberName(name));
    QVERIFY(tile.render->VideoData().userName.size() <= kMaxNameChars + 3);

    // The same data in the pop-out window: elided at 308 px, also as its title.
    ExternalWindow external;
    TransportVideoData data = tile.render->VideoData();
    // Four repeats make the name long enough to elide even at the pop-out's width.
    data.userName = name.repeated(4);
    external.SetVideoData(data);
    QLabel* externalName = Label(&external, "nameLab");
    QCOMPARE(externalName->textFormat(), Qt::PlainText);
    QVERIFY(externalName->fontMetrics().horizontalAdvance(externalName->text()) <= 308);
    QCOMPARE(external.windowTitle(), externalName->text());
    QVERIFY(!externalName->text().contains(QChar(0x202E)));
    // The ellipsis is required only when the whole shown name would be wider than 308 px.
    if (externalName->fontMetrics().horizontalAdvance(ShownMemberName(data.userName)) > 308)
        QVERIFY(externalName->text().endsWith(QChar(0x2026)));
}

void TestVideoTiles::hoverShowsButtonsThatHideAgain()
{
    Tile tile = MakeTile(QPoint(60, 60));
    VideoRender* render = tile.render;
    render->SetVideoActive(true);
    tile.container->show();
    QVERIFY(QTest::qWaitForWindowExposed(tile.container.get()));
    QPushButton* rotate = Button(render, "rotateBtn");
    QPushButton* max = Button(render, "maxBtn");
    // Both buttons are their own top-level windows, so their positions are global.
    QVERIFY(rotate->isWindow() && max->isWindow());
    QVERIFY(!rotate->isVisible() && !max->isVisible());

    QWidget* area = render->findChild<QStackedWidget*>(QStringLiteral("render_stacked_wid_"));
    Hover(render->GetRenderWid(), QPoint(20, 20));
    QTRY_VERIFY(rotate->isVisible() && max->isVisible());
    const QPoint centre = area->geometry().center();
    const QPoint origin = render->mapToGlobal(QPoint(0, 0));
    // Both buttons sit 5 px above the picture area's centre. rotate runs from centre.x - 30 to
    // centre.x - 6 at 24 px wide, and max starts at centre.x + 10, leaving a 16 px gap.
    QCOMPARE(rotate->pos(), origin + QPoint(centre.x() - 30, centre.y() - 5));
    QCOMPARE(max->pos(), origin + QPoint(centre.x() + 10, centre.y() - 5));
    QCOMPARE(rotate->size(), QSize(24, 24));
    QTest::qWait(50);
    // A 140 x 110 screen region from (50, 50), around the tile at (60, 60) and its buttons.
    QVERIFY(windowtest::SaveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0, 50, 50, 140, 110).toImage(),
                                       QStringLiteral("VideoRender-hover")));

    // They go 2 s after the last move inside the picture.
    QTRY_VERIFY_WITH_TIMEOUT(!rotate->isVisible() && !max->isVisible(), testsupport::kWaitLimitMs);

    // A move below the picture (the name bar) hides them at once.
    Hover(render->GetRenderWid(), QPoint(30, 30));
    QTRY_VERIFY(rotate->isVisible());
    // bottomWid is the name bar under the picture.
    QWidget* bar = render->findChild<QWidget*>(QStringLiteral("bottomWid"));
    Hover(bar, QPoint(50, bar->height() / 2));
    QTRY_VERIFY(!rotate->isVisible() && !max->isVisible());
}

void TestVideoTiles::rotationInFourQuarterTurns()
{
    Tile tile = MakeTile(QPoint(60, 60));
    VideoRender* render = tile.render;
    render->SetUserId(QString::fromLatin1(kStudent));
    render->SetIsSelf(true);
    render->SetVideoActive(true);
    tile.container->show();
    QVERIFY(QTest::qWaitForWindowExposed(tile.container.get()));
    // The student's own camera drawn into the tile, so the rotation applies to a live view.
    cloud_->startLocalPreview(render->GetRenderWid()->winId());
    QTRY_VERIFY_WITH_TIMEOUT(avFrameShare(GrabX(render->GetRenderWid())) > 0.8, kDrawWait);

    QSignalSpy rotated(render, &VideoRender::EmitRotateSignal);
    QSignalSpy popOut(render, &VideoRender::EmitExternalWindow);
    QVector<int> seen;
    for (int i = 0; i < 4; ++i) {
        // A different point each round, so each hover is a new move.
        Hover(render->GetRenderWid(), QPoint(10 + i, 10));
        QTRY_VERIFY(Button(render, "rotateBtn")->isVisible());
        QTest::mouseClick(Button(render, "rotateBtn"), Qt::LeftButton);
        QCOMPARE(rotated.count(), i + 1);
        // Arguments are the user id, then the new rotation.
        QCOMPARE(rotated.last().at(0).value<std::string>(), std::string(kStudent));
        const auto rotate = rotated.last().at(1).value<VideoRotate>();
        seen << int(rotate);
        // The window turns the view; the frames keep coming turned.
        cloud_->setLocalViewRotation(int(rotate));
        QCOMPARE(render->Rotate(), rotate);
    }
    // Four turns end back at the start value, 0.
    QCOMPARE(seen, (QVector<int>{1, 2, 3, 0}));
    QCOMPARE(popOut.count(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(avFrameShare(GrabX(render->GetRenderWid())) > 0.8, kDrawWait);
}

void TestVideoTiles::rotateWithoutVideoAsksForEmptyPopOut()
{
    Tile tile = MakeTile(QPoint(60, 60));
    VideoRender* render = tile.render;
    render->SetUserId(QStringLiteral("u1"));
    render->SetUserName(QStringLiteral("王小明"));
    render->SetPhoto(Filled(Qt::green));
    render->SetVideoActive(false);
    QSignalSpy rotated(render, &VideoRender::EmitRotateSignal);
    QSignalSpy popOut(render, &VideoRender::EmitExternalWindow);
    // Called directly, with no hover. Without video the button asks for a pop-out of empty data
    // instead of rotating.
    render->on_rotateBtn_clicked();
    QCOMPARE(rotated.count(), 0);
    QCOMPARE(render->Rotate(), VideoRotate_0);
    QCOMPARE(popOut.count(), 1);
    const auto data = popOut.first().at(0).value<TransportVideoData>();
    QVERIFY(!data.videoActive);
    QVERIFY(data.userId.isEmpty() && data.userName.isEmpty() && data.photo.isNull());
}

void TestVideoTiles::popOutAndRestoreKeepTheView()
{
    // Held in a unique_ptr so the tile can be dropped in the middle of the case.
    auto tile = std::make_unique<Tile>(MakeTile(QPoint(60, 60)));
    VideoRender* render = tile->render;
    render->SetUserId(QString::fromLatin1(kStudent));
    render->SetUserName(QStringLiteral("林小雨"));
    render->SetIsSelf(true);
    render->SetPhoto(Filled(Qt::blue));
    render->SetVideoActive(true);
    tile->container->show();
    QVERIFY(QTest::qWaitForWindowExposed(tile->container.get()));
    cloud_->setLocalViewFillMode(0);
    cloud_->startLocalPreview(render->GetRenderWid()->winId());
    QTRY_VERIFY_WITH_TIMEOUT(avFrameShare(GrabX(render->GetRenderWid())) > 0.8, kDrawWait);

    QSignalSpy popOut(render, &VideoRender::EmitExternalWindow);
    Hover(render->GetRenderWid(), QPoint(15, 15));
    QTRY_VERIFY(Button(render, "maxBtn")->isVisible());
    QTest::mouseClick(Button(render, "maxBtn"), Qt::LeftButton);
    QCOMPARE(popOut.count(), 1);
    // The hover buttons hide once the pop-out is asked for.
    QVERIFY(!Button(render, "maxBtn")->isVisible());
    const auto data = popOut.first().at(0).value<TransportVideoData>();
    QVERIFY(data.videoActive && !data.isTeacher);
    QCOMPARE(data.userId, QString::fromLatin1(kStudent));
    // The tile sends the shown name 我, not 林小雨, since the tile is the student's own.
    QCOMPARE(data.userName, QStringLiteral("我"));
    // The photo goes out at its full 84 x 84, not the 42 x 42 the label shows.
    QCOMPARE(data.photo.size(), QSize(84, 84));

    // As the window does: the tile goes, the view moves into the pop-out window.
    QPointer<ExternalWindow> external = new ExternalWindow();
    QSignalSpy restore(external.data(), &ExternalWindow::EmitExternalRestoreSignal);
    external->SetVideoData(data);
    external->move(300, 80);
    external->show();
    QVERIFY(QTest::qWaitForWindowExposed(external.data()));
    // The tile goes before the preview is moved, so only the pop-out's window is drawn into.
    tile.reset();
    cloud_->stopLocalPreview();
    cloud_->setLocalViewFillMode(0);
    cloud_->startLocalPreview(external->GetRenderWid()->winId());
    QTRY_VERIFY_WITH_TIMEOUT(avFrameShare(GrabX(external->GetRenderWid())) > 0.8, kDrawWait);
    QVERIFY(windowtest::SaveScreenshot(GrabX(external.data()), QStringLiteral("ExternalWindow")));

    // Its close button asks for the restore; the window closes it without another.
    QTest::mouseClick(Button(external.data(), "closeBtn"), Qt::LeftButton);
    QCOMPARE(restore.count(), 1);
    const auto back = restore.first().at(0).value<TransportVideoData>();
    // Called after the restore was asked for, so the close that follows sends no second restore.
    external->SetNoRestore();
    external->close();
    QTRY_VERIFY(external.isNull());
    QCOMPARE(restore.count(), 1);

    Tile again = MakeTile(QPoint(60, 60));
    // The tile is rebuilt only from what the restore signal carried back.
    again.render->SetUserId(back.userId);
    again.render->SetUserName(back.userName);
    again.render->SetVideoActive(back.videoActive);
    again.render->SetPhoto(back.photo);
    again.container->show();
    QVERIFY(QTest::qWaitForWindowExposed(again.container.get()));
    QCOMPARE(Label(again.render, "nameLab")->text(), QStringLiteral("我"));
    cloud_->stopLocalPreview();
    cloud_->startLocalPreview(again.render->GetRenderWid()->winId());
    QTRY_VERIFY_WITH_TIMEOUT(avFrameShare(GrabX(again.render->GetRenderWid())) > 0.8, kDrawWait);
}

void TestVideoTiles::externalWindowAsksForOneRestore_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<int>("restores");
    QTest::addColumn<bool>("videoActive");
    QTest::newRow("close button, then closed") << QStringLiteral("button") << 1 << true;
    QTest::newRow("window manager close") << QStringLiteral("wm") << 1 << true;
    QTest::newRow("right click") << QStringLiteral("right") << 1 << true;
    QTest::newRow("closed without video") << QStringLiteral("novideo") << 1 << false;
    // SetNoRestore before the close suppresses the restore entirely.
    QTest::newRow("no restore, then closed") << QStringLiteral("norestore") << 0 << true;
}

void TestVideoTiles::externalWindowAsksForOneRestore()
{
    QFETCH(QString, ending);
    QFETCH(int, restores);
    QFETCH(bool, videoActive);

    QPointer<ExternalWindow> external = new ExternalWindow();
    TransportVideoData data;
    data.videoActive = true;
    data.userId = QStringLiteral("student_2");
    data.userName = QStringLiteral("王小明");
    data.rotate = VideoRotate_180;
    // A 180° rotation in the data, which must come back unchanged in the restore.
    external->SetVideoData(data);
    external->show();
    QVERIFY(QTest::qWaitForWindowExposed(external.data()));
    QSignalSpy restore(external.data(), &ExternalWindow::EmitExternalRestoreSignal);

    if (ending == QStringLiteral("button")) {
        QTest::mouseClick(Button(external.data(), "closeBtn"), Qt::LeftButton);
        // The button asks for the restore and the close that follows adds none.
        external->close();
    } else if (ending == QStringLiteral("wm")) {
        // A close from the window manager, delivered through X rather than Qt.
        WindowManagerClose(external.data());
    } else if (ending == QStringLiteral("right")) {
        // A right click on the picture ends the window, with a restore.
        QTest::mouseClick(external->GetRenderWid(), Qt::RightButton, {}, QPoint(100, 100));
    } else if (ending == QStringLiteral("novideo")) {
        // This ending sends the restore with videoActive false.
        external->CloseWithoutVideo();
    } else {
        external->SetNoRestore();
        external->close();
    }
    QTRY_VERIFY(external.isNull());  // closed and deleted
    QCOMPARE(restore.count(), restores);
    if (restores) {
        const auto back = restore.first().at(0).value<TransportVideoData>();
        QCOMPARE(back.videoActive, videoActive);
        QCOMPARE(back.userId, data.userId);
        QCOMPARE(back.rotate, VideoRotate_180);
    }
}

void TestVideoTiles::externalWindowMovesAndResizes()
{
    ExternalWindow external;
    TransportVideoData data;
    data.userId = QStringLiteral("student_3");
    external.SetVideoData(data);
    external.move(100, 100);
    external.show();
    QVERIFY(QTest::qWaitForWindowExposed(&external));
    QWindow* window = external.windowHandle();
    const QSize start = external.size();
    const QSize minimum = external.minimumSize();
    // The window cannot be made smaller than 418 x 253.
    QVERIFY(minimum.width() >= 418 && minimum.height() >= 253);

    // Rotate in the top bar: quarter turns for that user.
    QSignalSpy rotated(&external, &ExternalWindow::EmitExternalRotateSignal);
    for (int i = 0; i < 4; ++i)
        QTest::mouseClick(Button(&external, "rotateBtn"), Qt::LeftButton);
    QCOMPARE(rotated.count(), 4);
    QCOMPARE(rotated.at(0).at(1).value<VideoRotate>(), VideoRotate_90);
    // The first click gives 90° and the fourth returns to 0.
    QCOMPARE(rotated.at(3).at(1).value<VideoRotate>(), VideoRotate_0);
    QCOMPARE(rotated.at(0).at(0).value<std::string>(), std::string("student_3"));

    // The cursor tells the border regions apart.
    QTest::mouseMove(window, QPoint(start.width() / 2, start.height() / 2));
    // The centre shows the plain arrow. The bottom-right corner, bottom-left corner and top edge
    // each show their own resize cursor.
    QTRY_COMPARE(external.cursor().shape(), Qt::ArrowCursor);
    QTest::mouseMove(window, QPoint(start.width() - 1, start.height() - 1));
    QTRY_COMPARE(external.cursor().shape(), Qt::SizeFDiagCursor);
    QTest::mouseMove(window, QPoint(1, start.height() - 1));
    QTRY_COMPARE(external.cursor().shape(), Qt::SizeBDiagCursor);
    QTest::mouseMove(window, QPoint(start.width() / 2, 1));
    QTRY_COMPARE(external.cursor().shape(), Qt::SizeVerCursor);

    // Dragging the bottom-right corner resizes, never below the minimum.
    const QPoint corner(start.width() - 1, start.height() - 1);
    QTest::mouseMove(window, corner);
    QTest::mousePress(window, Qt::LeftButton, {}, corner);
    QTest::mouseMove(window, corner + QPoint(60, 40));
    // Dragging the corner by (60, 40) grows the window by exactly that much.
    QTRY_COMPARE(external.size(), start + QSize(60, 40));
    QTest::mouseMove(window, QPoint(10, 10));
    // Dragging up to (10, 10) would make it smaller than the minimum, so it stops at the minimum.
    QTRY_COMPARE(external.size(), minimum);
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(10, 10));
    QTRY_COMPARE(external.cursor().shape(), Qt::ArrowCursor);
    // A bottom-right resize leaves the top-left corner where it was.
    QCOMPARE(external.pos(), QPoint(100, 100));

    // Dragging inside moves the window.
    const QPoint inside(200, 150);
    QTest::mouseMove(window, inside);
    QTest::mousePress(window, Qt::LeftButton, {}, inside);
    QTest::mouseMove(window, inside + QPoint(30, 20));
    // The window follows the drag: (100, 100) + (30, 20) = (130, 120).
    QTRY_COMPARE(external.pos(), QPoint(130, 120));
    QTest::mouseRelease(window, Qt::LeftButton, {}, inside + QPoint(30, 20));
}

void TestVideoTiles::speakingIndicatorFollowsTheVolumes()
{
    standin_.Classroom().EnterRoom(kTeacher, kRoom);
    EnterRoom();
    Tile tile = MakeTile(QPoint(60, 60));
    tile.render->SetIsTeacher(true);
    tile.render->SetUserId(QString::fromLatin1(kTeacher));
    tile.container->show();
    QVERIFY(QTest::qWaitForWindowExposed(tile.container.get()));
    QLabel* hint = Label(tile.render, "volHint");
    // The speaking hint starts hidden.
    QVERIFY(!hint->isVisible());

    // The window's volume handling: a volume above 0 means speaking.
    struct Volumes : IVYNCCloudCallback {
        VideoRender* teacherTile = nullptr;
        void onUserVoiceVolume(VYNCVolumeInfo* infos, uint32_t count, uint32_t) override
        {
            for (uint32_t i = 0; i < count; ++i) {
                // Entries with a null user id are skipped; only the teacher's entry sets the hint.
                if (infos[i].userId && std::string(infos[i].userId) == kTeacher)
                    teacherTile->SetVolumeHint(infos[i].volume != 0);
            }
        }
    } volumes;
    volumes.teacherTile = tile.render;
    cloud_->addCallback(&volumes);
    // Turns volume reports on, with 300 as the interval argument.
    cloud_->enableAudioVolumeEvaluation(300);
    QVERIFY(standin_.Classroom().PublishMic(kTeacher, true));
    // A volume of 60 reaches the callback as non-zero and shows the hint. 0 below hides it again.
    QVERIFY(standin_.Classroom().SetVolume(kTeacher, 60));
    QTRY_VERIFY(hint->isVisible());
    QVERIFY(windowtest::SaveScreenshot(GrabX(tile.container.get()), QStringLiteral("VideoRender-speaking")));
    QVERIFY(standin_.Classroom().SetVolume(kTeacher, 0));
    QTRY_VERIFY(!hint->isVisible());
    // Reports are turned off and the callback removed before volumes leaves scope.
    cloud_->enableAudioVolumeEvaluation(0);
    cloud_->removeCallback(&volumes);
}

QTEST_MAIN(TestVideoTiles)
#include "tst_videotiles.moc"
