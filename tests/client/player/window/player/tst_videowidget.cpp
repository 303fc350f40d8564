// The video surface's wait for the stream player's window: it looks from the
// stream's start over the application's own X connection and stops once a window
// is there inside the surface, or when none has come after a while.
#include "VideoWidget.h"

#include <QTimer>
#include <QtTest>

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <atomic>

namespace {

std::atomic<int> displaysOpened{0};

}  // namespace

// Connections the code linked into this test opens itself (the X server's own
// library is still called for them); Qt's own connection is made by its platform
// plugin and is not counted.
extern "C" Display* XOpenDisplay(const char* name)
{
    using Open = Display* (*)(const char*);
    static const auto real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "XOpenDisplay"));
    ++displaysOpened;
    return real ? real(name) : nullptr;
}

class TestVideoWidget : public QObject {
    Q_OBJECT
private slots:
    void waitEndsOnceTheDriverWindowIsThere();
    void waitForAStreamWithoutPictureEnds();
};

void TestVideoWidget::waitEndsOnceTheDriverWindowIsThere()
{
    QWidget window;
    auto* surface = new VideoWidget(&window);
    surface->resize(320, 180);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* timer = surface->findChild<QTimer*>(QStringLiteral("driverWindowTimer"));
    QVERIFY(timer);
    QVERIFY(!timer->isActive());

    const int opened = displaysOpened;
    surface->AwaitDriverWindow();
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 800);
    // Nothing draws into the surface yet: the wait goes on.
    QVERIFY(!surface->HasDriverWindow());
    for (int look = 0; look < 5; ++look)
        surface->CheckDriverWindow();
    QVERIFY(timer->isActive());

    // A native child stands in for the stream player's window.
    auto* driver = new QWidget(surface);
    driver->setAttribute(Qt::WA_NativeWindow);
    driver->winId();
    QTRY_VERIFY(surface->HasDriverWindow());
    QTRY_VERIFY_WITH_TIMEOUT(!timer->isActive(), testsupport::kWaitLimitMs);
    // Every look went over the application's connection.
    QCOMPARE(displaysOpened - opened, 0);
}

void TestVideoWidget::waitForAStreamWithoutPictureEnds()
{
    QWidget window;
    auto* surface = new VideoWidget(&window);
    surface->resize(320, 180);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* timer = surface->findChild<QTimer*>(QStringLiteral("driverWindowTimer"));
    surface->AwaitDriverWindow();
    timer->setInterval(10);  // the looks come sooner; their number is the same
    QTRY_VERIFY_WITH_TIMEOUT(!timer->isActive(), testsupport::kWaitLimitMs);
    QVERIFY(!surface->HasDriverWindow());
    // A new stream waits anew.
    surface->AwaitDriverWindow();
    QVERIFY(timer->isActive());
    surface->EndDriverWindowWait();
    QVERIFY(!timer->isActive());
}

QTEST_MAIN(TestVideoWidget)
#include "tst_videowidget.moc"
