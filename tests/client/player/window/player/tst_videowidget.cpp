// The video surface's wait for the stream player's window: it looks from the
// stream's start and stops once a window is there inside the surface.
#include "VideoWidget.h"

#include <QTimer>
#include <QtTest>

class TestVideoWidget : public QObject {
    Q_OBJECT
private slots:
    void waitEndsOnceTheDriverWindowIsThere();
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

    surface->AwaitDriverWindow();
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 800);
    // Nothing draws into the surface yet: the wait goes on.
    QVERIFY(!surface->HasDriverWindow());
    surface->CheckDriverWindow();
    QVERIFY(timer->isActive());

    // A native child stands in for the stream player's window.
    auto* driver = new QWidget(surface);
    driver->setAttribute(Qt::WA_NativeWindow);
    driver->winId();
    QTRY_VERIFY(surface->HasDriverWindow());
    QTRY_VERIFY_WITH_TIMEOUT(!timer->isActive(), testsupport::kWaitLimitMs);
}

QTEST_MAIN(TestVideoWidget)
#include "tst_videowidget.moc"
