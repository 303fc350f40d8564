// The stand-in libraries' hand-over to the GUI thread: tasks posted from library
// threads run on the main thread from the GLib default main context, in order.

#include "NestedLoopDelivery.h"
#include "wire/MainContextQueue.h"

#include <QtTest>

class MainContextQueueTest : public QObject {
    Q_OBJECT

private slots:
    void aNestedEventLoopKeepsDeliveringInOrder()
    {
        auto queue = classroom::wire::MainContextQueue::Create();
        VerifyNestedLoopKeepsDeliveringInOrder([queue](std::function<void()> task) { queue->Post(std::move(task)); });
    }

    void clearedTasksNeverRun()
    {
        auto queue = classroom::wire::MainContextQueue::Create();
        bool ran = false;
        queue->Post([&ran] { ran = true; });
        queue->Clear();
        bool after = false;
        queue->Post([&after] { after = true; });
        QTRY_VERIFY(after);
        QVERIFY(!ran);
    }
};

QTEST_GUILESS_MAIN(MainContextQueueTest)
#include "tst_main_context_queue.moc"
