// Delivery of work to the process's main thread through the host's event loop.

#include "NestedLoopDelivery.h"
#include "SlatrixNotifyWindow.h"

#include <QCoreApplication>
#include <QtTest>

#include <atomic>
#include <memory>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

pid_t ThreadId()
{
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

}  // namespace

class TestNotifyWindow : public QObject {
    Q_OBJECT

private slots:
    void refusedOffTheMainThread()
    {
        SlatrixNotifyWindow& window = SlatrixNotifyWindow::Instance();
        // Not yet made: nothing can be posted.
        QVERIFY(!window.Post([] {}));
        bool made = true;
        bool mainThread = true;
        std::thread worker([&] {
            mainThread = window.IsMainThread();
            made = window.Make();
        });
        worker.join();
        QVERIFY(!mainThread);
        QVERIFY(!made);
        QVERIFY(!window.Post([] {}));
        QVERIFY(window.IsMainThread());
    }

    void postsArriveOnTheMainThreadInOrder()
    {
        SlatrixNotifyWindow& window = SlatrixNotifyWindow::Instance();
        QVERIFY(window.Make());
        std::vector<int> order;
        std::atomic<int> offMain{0};
        std::thread worker([&] {
            for (int i = 0; i < 200; ++i)
                window.Post([&order, &offMain, i] {
                    if (ThreadId() != ::getpid())
                        ++offMain;
                    order.push_back(i);
                });
        });
        worker.join();
        // Nothing runs inside the posting call; the event loop delivers.
        QVERIFY(order.empty());
        QTRY_COMPARE(order.size(), size_t(200));
        QCOMPARE(offMain.load(), 0);
        for (int i = 0; i < 200; ++i)
            QCOMPARE(order[size_t(i)], i);
    }

    void closureIsDestroyedAfterItRan()
    {
        SlatrixNotifyWindow& window = SlatrixNotifyWindow::Instance();
        QVERIFY(window.Make());
        auto token = std::make_shared<int>(1);
        std::weak_ptr<int> watch = token;
        bool ran = false;
        QVERIFY(window.Post([token, &ran] { ran = *token == 1; }));
        token.reset();
        QVERIFY(!watch.expired());
        QTRY_VERIFY(ran);
        QVERIFY(watch.expired());
    }

    void postFromInsideAClosureRunsLater()
    {
        SlatrixNotifyWindow& window = SlatrixNotifyWindow::Instance();
        QVERIFY(window.Make());
        std::vector<int> order;
        QVERIFY(window.Post([&] {
            order.push_back(1);
            window.Post([&] { order.push_back(3); });
            order.push_back(2);
        }));
        QTRY_COMPARE(order.size(), size_t(3));
        QCOMPARE(order, (std::vector<int>{1, 2, 3}));
    }

    void aNestedEventLoopKeepsDeliveringInOrder()
    {
        // A closure that runs a nested event loop (as a modal dialog opened from a
        // board callback does) must not hold up the closures queued behind it.
        SlatrixNotifyWindow& window = SlatrixNotifyWindow::Instance();
        QVERIFY(window.Make());
        VerifyNestedLoopKeepsDeliveringInOrder(
            [&window](std::function<void()> closure) { window.Post(std::move(closure)); });
    }
};

QTEST_GUILESS_MAIN(TestNotifyWindow)
#include "tst_notifywindow.moc"
