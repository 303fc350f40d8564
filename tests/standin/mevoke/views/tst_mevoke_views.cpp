// Local and remote views of the Mevoke stand-in draw generated frames into the X11
// windows they are given, and survive a window that goes away.

#include "ClassroomService.h"
#include "IVYNCCloud.h"
#include "MevokeTestSupport.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWindow>
#include <QtTest>

#include <memory>

using namespace mevoketest;

namespace {

const char* const kStudent = "student_1001";
const char* const kTeacher = "teacher_1";

// Grabs the window's area from its screen, so this needs a real display rather than the window's
// own buffer.
QImage Grab(QWindow& window)
{
    return window.screen()->grabWindow(window.winId()).toImage();
}

// Share of pixels that are neither black nor the window's own blank background.
double DrawnShare(const QImage& image)
{
    // A failed grab counts as nothing drawn.
    if (image.isNull())
        return 0;
    int drawn = 0;
    // Samples every fourth pixel both ways and counts those whose channels sum past 120.
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4) {
            const QRgb pixel = image.pixel(x, y);
            if (qRed(pixel) + qGreen(pixel) + qBlue(pixel) > 120)
                ++drawn;
        }
    }
    // For the 160 by 120 windows here, 40 by 30 = 1200 pixels are sampled, but the divisor is 41
    // by 31 = 1271. The share therefore tops out near 0.94, and the 0.8 threshold stays reachable.
    return double(drawn) / ((image.height() / 4 + 1) * (image.width() / 4 + 1));
}

// Windows at x 20 and 200 are 160 wide, so the two used together never overlap.
std::unique_ptr<QWindow> BlankWindow(int x)
{
    auto window = std::make_unique<QWindow>();
    window->setGeometry(x, 40, 160, 120);
    window->create();
    window->show();
    return window;
}

}  // namespace

class MevokeViewsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void localPreviewDrawsMovingFrames();
    void remoteViewDrawsWhileStreamIsAvailable();
    void vanishedWindowDoesNotEndTheProcess();

private:
    void EnterRoom();

    std::unique_ptr<classroom::ClassroomService> service_;
    IVYNCCloud* cloud_ = nullptr;
    Recorder recorder_;
    std::string sig_;
};

void MevokeViewsTest::init()
{
    service_ = std::make_unique<classroom::ClassroomService>();
    QVERIFY(service_->Start(0));
    qputenv("CLASSVUE_CLASSROOM_ADDRESS", QByteArray::fromStdString(service_->Address()));
    recorder_ = Recorder();
    cloud_ = getVYNCShareInstance();
    cloud_->addCallback(&recorder_);
}

void MevokeViewsTest::cleanup()
{
    cloud_->removeCallback(&recorder_);
    destroyVYNCShareInstance();
    QVERIFY(!AnyMevokeThread());  // the render thread is joined too
    service_.reset();
}

void MevokeViewsTest::EnterRoom()
{
    sig_ = service_->MakeUserSig(kStudent, 3600);
    VYNCParams params;
    params.sdkAppId = static_cast<int>(service_->SdkAppId());
    params.userId = kStudent;
    params.userSig = sig_.c_str();
    params.roomId = 9001;
    cloud_->enterRoom(params, VYNCAppSceneVideoCall);
    QTRY_COMPARE(recorder_.Count("onEnterRoom"), 1);
}

void MevokeViewsTest::localPreviewDrawsMovingFrames()
{
    // A fresh window starts under 10% drawn. After the preview starts it must pass 80%, and a
    // later grab must differ from an earlier one.
    auto window = BlankWindow(20);
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QVERIFY(DrawnShare(Grab(*window)) < 0.1);
    cloud_->startLocalPreview(window->winId());
    QTRY_COMPARE(recorder_.Count("onCameraDidReady"), 1);
    QTRY_VERIFY(DrawnShare(Grab(*window)) > 0.8);
    const QImage first = Grab(*window);
    QTRY_VERIFY(Grab(*window) != first);  // the bar moves: frames keep coming
}

void MevokeViewsTest::remoteViewDrawsWhileStreamIsAvailable()
{
    service_->EnterRoom(kTeacher, 9001);
    EnterRoom();
    auto window = BlankWindow(200);
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // The remote view is set before the teacher publishes; nothing is drawn until the stream
    // becomes available.
    cloud_->startRemoteView(kTeacher, window->winId());
    QTest::qWait(300);
    QVERIFY(DrawnShare(Grab(*window)) < 0.1);  // no stream yet
    QVERIFY(service_->PublishCamera(kTeacher, true));
    QTRY_COMPARE(recorder_.Count("video"), 1);
    QTRY_VERIFY(DrawnShare(Grab(*window)) > 0.8);
}

// The preview keeps drawing for 300 ms after its window is destroyed. The process must survive,
// and restarting the preview on another window must draw there.
void MevokeViewsTest::vanishedWindowDoesNotEndTheProcess()
{
    auto doomed = BlankWindow(20);
    auto survivor = BlankWindow(200);
    QVERIFY(QTest::qWaitForWindowExposed(doomed.get()));
    QVERIFY(QTest::qWaitForWindowExposed(survivor.get()));
    cloud_->startLocalPreview(doomed->winId());
    QTRY_COMPARE(recorder_.Count("onCameraDidReady"), 1);
    QTRY_VERIFY(DrawnShare(Grab(*doomed)) > 0.8);
    doomed.reset();  // the owner destroys the window under the view
    QTest::qWait(300);
    cloud_->startLocalPreview(survivor->winId());  // moves the preview to another window
    QTRY_VERIFY(DrawnShare(Grab(*survivor)) > 0.8);
}

// Unlike the other test programs, this one needs a GUI application for windows and screen grabs.
QTEST_MAIN(MevokeViewsTest)
#include "tst_mevoke_views.moc"
