// The modal loading dialog: animation, centring, and that only its owner ends it.
#include <QtTest>

#include <QLabel>
#include <QMovie>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include "GifLoadingWid.h"

namespace {

// Computes the top-left point that centres the widget on the primary screen's full geometry.
// Integer division drops the odd pixel, so a 1920-wide screen and a 301-wide widget give x = (1920
// - 301) / 2 = 809.
QPoint CentredOnPrimaryScreen(const QWidget& widget)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    return QPoint((screen.width() - widget.width()) / 2, (screen.height() - widget.height()) / 2);
}

}  // namespace

class TestGifLoadingWid : public QObject {
    Q_OBJECT
private slots:
    void construction_playsLoadingAnimationInFramelessTransparentDialog();
    void destruction_deletesTheAnimation();
    void show_centresOnPrimaryScreenEveryTime();
    void exec_isModalAndReturnsOnlyWhenOwnerCloses();
    void exec_keepsDeliveringTimersAndIgnoresEscape();
};

void TestGifLoadingWid::construction_playsLoadingAnimationInFramelessTransparentDialog()
{
    QWidget owner;
    GifLoadingWid dlg(&owner);
    QCOMPARE(dlg.parentWidget(), &owner);
    QVERIFY(dlg.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(dlg.testAttribute(Qt::WA_TranslucentBackground));
    QVERIFY(!dlg.windowIcon().isNull());
    auto* label = dlg.findChild<QLabel*>();
    QVERIFY(label);
    QMovie* movie = label->movie();
    QVERIFY(movie);
    QVERIFY(movie->isValid());
    QCOMPARE(movie->fileName(), QStringLiteral(":/Classvue/Resources/slices/loading.gif"));
    QCOMPARE(movie->state(), QMovie::Running);  // started at once, before any show
    QVERIFY(movie->frameCount() > 1);
    // The movie has no QObject parent, so nothing deletes it along with the label; the next test
    // checks that the dialog's destruction deletes it.
    QVERIFY(movie->parent() == nullptr);
}

void TestGifLoadingWid::destruction_deletesTheAnimation()
{
    auto* dlg = new GifLoadingWid;
    // QPointer becomes null when the QMovie is destroyed, so deletion can be seen without touching
    // freed memory.
    QPointer<QMovie> movie = dlg->findChild<QLabel*>()->movie();
    QVERIFY(movie);
    delete dlg;
    QVERIFY(movie.isNull());
}

void TestGifLoadingWid::show_centresOnPrimaryScreenEveryTime()
{
    GifLoadingWid dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCOMPARE(dlg.pos(), CentredOnPrimaryScreen(dlg));

    // Hiding, moving to (10, 10) and resizing before the second show checks that each show
    // recomputes the centred position from the current size rather than reusing the first one.
    dlg.hide();
    dlg.move(10, 10);
    dlg.resize(dlg.width() + 40, dlg.height() + 20);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCOMPARE(dlg.pos(), CentredOnPrimaryScreen(dlg));
}

void TestGifLoadingWid::exec_isModalAndReturnsOnlyWhenOwnerCloses()
{
    QWidget owner;
    owner.show();
    GifLoadingWid dlg(&owner);
    bool modalWhileRunning = false;
    bool visibleWhileRunning = false;
    // Both timers use the dialog as context and fire inside the event loop that exec runs. The
    // check at 150 ms sees the dialog while it is up, and the close at 400 ms is what ends exec.
    QTimer::singleShot(150, &dlg, [&] {
        modalWhileRunning = QApplication::activeModalWidget() == &dlg;
        visibleWhileRunning = dlg.isVisible();
    });
    QTimer::singleShot(400, &dlg, &QDialog::close);
    QElapsedTimer clock;
    clock.start();
    dlg.exec();
    QVERIFY(modalWhileRunning);
    QVERIFY(visibleWhileRunning);
    QVERIFY(!dlg.isVisible());
    QVERIFY(clock.elapsed() >= 300);  // it did not end before its owner closed it
}

void TestGifLoadingWid::exec_keepsDeliveringTimersAndIgnoresEscape()
{
    GifLoadingWid dlg;
    int ticks = 0;
    QTimer ticker;
    // The ticker is not tied to the dialog. Its count rising during exec shows that ordinary
    // timers keep firing; at 20 ms over about 300 ms, three ticks is a low bar.
    connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
    ticker.start(20);
    bool stillOpenAfterEscape = false;
    QTimer::singleShot(100, &dlg, [&] {
        // Escape normally rejects a QDialog, so reading visibility right after the key shows that
        // this dialog ignores it.
        QTest::keyClick(&dlg, Qt::Key_Escape);
        stillOpenAfterEscape = dlg.isVisible();
    });
    QTimer::singleShot(300, &dlg, &QDialog::close);
    dlg.exec();
    QVERIFY(stillOpenAfterEscape);
    QVERIFY(ticks >= 3);
}

QTEST_MAIN(TestGifLoadingWid)
#include "tst_gifloadingwid.moc"
