// The classroom window's chrome on a real form under Xvfb: where a press starts a
// drag (and hides the tiles' overlay buttons), maximise and back to the saved
// geometry, and full screen hiding the top bar and the chat panel.

#include "ClassroomChrome.h"
#include "KroWindowForm.h"
#include "VideoRender.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

#include <memory>

namespace {

QImage IconImage(const QIcon& icon)
{
    return icon.pixmap(QSize(24, 24)).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage PictureImage(const char* name)
{
    return IconImage(QIcon(QStringLiteral(":/kro/Resources/kro/") + QLatin1String(name)));
}

// A frameless window with the classroom's form, its chrome and one student tile.
struct ChromeWindow {
    ChromeWindow()
    {
        window.setWindowFlags(window.windowFlags() | Qt::FramelessWindowHint);
        form.Setup(&window);
        tile = new VideoRender(form.RenderWid);
        chrome = std::make_unique<ClassroomChrome>(window, form);
        window.move(40, 40);
    }

    void Send(QEvent::Type type, const QPoint& at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, at, window.mapToGlobal(at), button, buttons, Qt::NoModifier);
        if (type == QEvent::MouseButtonPress)
            chrome->Press(event);
        else if (type == QEvent::MouseMove)
            chrome->Move(event);
        else
            chrome->Release();
    }

    QWidget window;
    KroWindowForm form;
    VideoRender* tile = nullptr;
    std::unique_ptr<ClassroomChrome> chrome;
};

}  // namespace

class TestClassroomChrome : public QObject {
    Q_OBJECT
private slots:
    void pressStartsADragOutsideTheBoard_data();
    void pressStartsADragOutsideTheBoard();
    void maximiseAndBack();
    void fullScreenAndBack();
};

void TestClassroomChrome::pressStartsADragOutsideTheBoard_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("drags");
    QTest::newRow("top bar") << "topWid" << int(Qt::LeftButton) << "normal" << true;
    QTest::newRow("chat panel") << "chatWid" << int(Qt::LeftButton) << "normal" << true;
    QTest::newRow("board") << "stackedWidget" << int(Qt::LeftButton) << "normal" << false;
    QTest::newRow("right button") << "topWid" << int(Qt::RightButton) << "normal" << false;
    QTest::newRow("maximised") << "topWid" << int(Qt::LeftButton) << "maximised" << false;
    QTest::newRow("full screen") << "chatWid" << int(Qt::LeftButton) << "full screen" << false;
}

void TestClassroomChrome::pressStartsADragOutsideTheBoard()
{
    QFETCH(QString, where);
    QFETCH(int, button);
    QFETCH(QString, state);
    QFETCH(bool, drags);
    ChromeWindow w;
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    if (state == QLatin1String("maximised"))
        w.chrome->ToggleMaximised();
    else if (state == QLatin1String("full screen"))
        w.chrome->ToggleFullScreen();
    // Full screen hides the chat panel: a press there is a press on the window.
    auto* area = w.window.findChild<QWidget*>(where);
    const QPoint press = area->mapTo(&w.window, QPoint(5, 5));
    auto* rotate = w.tile->findChild<QPushButton*>(QStringLiteral("rotateBtn"));
    rotate->show();
    const QPoint start = w.window.pos();

    const auto pressed = Qt::MouseButton(button);
    w.Send(QEvent::MouseButtonPress, press, pressed, pressed);
    w.Send(QEvent::MouseMove, press + QPoint(30, 40), Qt::NoButton, pressed);
    QCOMPARE(w.window.pos(), drags ? start + QPoint(30, 40) : start);
    QCOMPARE(rotate->isVisible(), !drags);

    // Any release ends the drag; the next move does nothing.
    w.Send(QEvent::MouseButtonRelease, press + QPoint(30, 40), pressed, Qt::NoButton);
    const QPoint after = w.window.pos();
    w.Send(QEvent::MouseMove, press + QPoint(90, 90), Qt::NoButton, Qt::NoButton);
    QCOMPARE(w.window.pos(), after);
}

void TestClassroomChrome::maximiseAndBack()
{
    ChromeWindow w;
    w.window.resize(900, 600);
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    const QRect normal = w.window.geometry();
    w.chrome->ToggleMaximised();
    QCOMPARE(IconImage(w.form.maxBtn->icon()), PictureImage("reset_max.png"));
    QTRY_VERIFY(w.window.windowState() & Qt::WindowMaximized);
    w.chrome->ToggleMaximised();
    QCOMPARE(IconImage(w.form.maxBtn->icon()), PictureImage("maxminum.png"));
    QTRY_COMPARE(w.window.geometry(), normal);
    QVERIFY(!(w.window.windowState() & Qt::WindowMaximized));
}

void TestClassroomChrome::fullScreenAndBack()
{
    ChromeWindow w;
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    // Maximised first: full screen forgets it, so the next maximise press
    // maximises again.
    w.chrome->ToggleMaximised();
    w.chrome->ToggleFullScreen();
    QTRY_VERIFY(w.window.windowState() & Qt::WindowFullScreen);
    QVERIFY(!w.form.topWid->isVisible());
    QVERIFY(!w.form.chatWid->isVisible());
    QCOMPARE(w.form.fullBtn->iconSize(), QSize(40, 44));
    QCOMPARE(IconImage(w.form.fullBtn->icon()), PictureImage("active_full.png"));

    w.chrome->ToggleFullScreen();
    QTRY_VERIFY(!(w.window.windowState() & Qt::WindowFullScreen));
    QVERIFY(w.form.topWid->isVisible());
    QVERIFY(w.form.chatWid->isVisible());
    QCOMPARE(w.form.fullBtn->iconSize(), QSize(20, 44));
    QCOMPARE(IconImage(w.form.fullBtn->icon()), PictureImage("full.png"));
    w.chrome->ToggleMaximised();
    QCOMPARE(IconImage(w.form.maxBtn->icon()), PictureImage("reset_max.png"));
}

QTEST_MAIN(TestClassroomChrome)
#include "tst_classroomchrome.moc"
