/*
 * Tests TaskQueue, in which each pushed task carries a kind and runs in push order on one worker
 * thread. Stop lets the running task finish, then runs only the queued tasks of kind 1, and drops
 * anything pushed after it. Join waits for the worker and raises std::system_error when called
 * from the worker itself or called a second time. RunLog records task ids under a mutex, and Gate
 * holds the worker inside a task so that later pushes are still queued when Stop is called. Before
 * stopping, tests wait for a final promise-setting task so they know the worker got that far.
 */
#include "TaskQueue.h"

#include <QtTest>

#include <atomic>
#include <future>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

Q_DECLARE_METATYPE(std::vector<int>)

namespace {

// Records which tasks ran, from the worker thread.
struct RunLog {
    std::mutex lock;
    std::vector<int> ran;
    std::thread::id thread;

    // The returned task appends its id and the running thread. It locks because the worker writes
    // while the test thread may read through Ran.
    std::function<void()> Entry(int id)
    {
        return [this, id] {
            std::lock_guard<std::mutex> guard(lock);
            ran.push_back(id);
            // This is overwritten by each task, so it holds the thread of the last task that ran.
            thread = std::this_thread::get_id();
        };
    }
    // Returns a copy taken under the lock, so the caller never reads the vector while the worker
    // appends.
    std::vector<int> Ran()
    {
        std::lock_guard<std::mutex> guard(lock);
        return ran;
    }
};

// A task that holds the worker until released, so that what is pushed behind it
// is still queued when the test stops the queue.
struct Gate {
    std::promise<void> entered;
    std::promise<void> release;
    // Built from release in its initializer, which works only because release is declared, and so
    // constructed, before released.
    std::shared_future<void> released{release.get_future().share()};

    std::function<void()> Task()
    {
        return [this] {
            // A Gate task can run once only: a second set_value on entered would throw
            // std::future_error.
            entered.set_value();
            released.wait();
        };
    }
};

}  // namespace

class TaskQueueTest : public QObject {
    Q_OBJECT

private slots:
    void runsTasksInPushOrderOnItsWorker();
    void stopDrainsOnlyKindOneTasks_data();
    void stopDrainsOnlyKindOneTasks();
    void pushAfterStopIsDropped();
    void throwingTaskDoesNotEndTheWorker_data();
    void throwingTaskDoesNotEndTheWorker();
    void stopOnIdleQueueEndsTheWorker();
    void joinFromItsOwnTaskRaisesSystemError();
    void joinTwiceRaisesSystemError();
    void pushesFromSeveralThreadsAllRun();
};

void TaskQueueTest::runsTasksInPushOrderOnItsWorker()
{
    RunLog log;
    TaskQueue queue;
    std::promise<void> done;
    // The i % 2 alternates the two kinds, showing that the kind does not change the run order
    // while the queue is live.
    for (int i = 0; i < 20; ++i)
        queue.Push(i % 2, log.Entry(i));
    queue.Push(0, [&done] { done.set_value(); });
    // Stop is reached only after the last task ran, so none of the kind-0 tasks can be dropped by
    // Stop.
    done.get_future().wait();
    queue.Stop();
    queue.Join();

    std::vector<int> expected;
    for (int i = 0; i < 20; ++i)
        expected.push_back(i);
    QCOMPARE(log.Ran(), expected);
    QVERIFY(log.thread != std::this_thread::get_id());
}

void TaskQueueTest::stopDrainsOnlyKindOneTasks_data()
{
    QTest::addColumn<QByteArray>("kinds");  // kinds of the tasks queued behind the held one
    // Each byte is the kind of task i, and expected lists the indices of the tasks that ran, in
    // order.
    QTest::addColumn<std::vector<int>>("expected");

    QTest::newRow("kind 0 then kind 1") << QByteArray("\x00\x01", 2) << std::vector<int>{1};
    QTest::newRow("kind 1 then kind 0") << QByteArray("\x01\x00", 2) << std::vector<int>{0};
    QTest::newRow("kind 1s keep their order") << QByteArray("\x01\x00\x01\x00\x01", 5) << std::vector<int>{0, 2, 4};
    QTest::newRow("only kind 0") << QByteArray("\x00\x00\x00", 3) << std::vector<int>{};
    QTest::newRow("other kinds are not kind 1") << QByteArray("\x02\xff\x01", 3) << std::vector<int>{2};
}

void TaskQueueTest::stopDrainsOnlyKindOneTasks()
{
    QFETCH(QByteArray, kinds);
    QFETCH(std::vector<int>, expected);

    RunLog log;
    Gate gate;
    std::atomic<bool> heldTaskFinished{false};
    TaskQueue queue;
    // The held task is kind 0 and already running at Stop, so heldTaskFinished shows that Stop
    // does not cut it off.
    queue.Push(0, [&] {
        gate.Task()();
        heldTaskFinished = true;
    });
    // Waiting until the worker is inside the gate makes the pushes below queue behind it instead
    // of running.
    gate.entered.get_future().wait();
    for (int i = 0; i < kinds.size(); ++i)
        queue.Push(static_cast<std::uint8_t>(kinds.at(i)), log.Entry(i));

    queue.Stop();
    // Release comes only after Stop, so every task pushed above is still queued when Stop decides
    // what survives.
    gate.release.set_value();
    queue.Join();

    QVERIFY2(heldTaskFinished, "a task running at Stop runs to its end");
    QCOMPARE(log.Ran(), expected);
}

void TaskQueueTest::pushAfterStopIsDropped()
{
    RunLog log;
    Gate gate;
    TaskQueue queue;
    queue.Push(1, gate.Task());
    gate.entered.get_future().wait();
    queue.Stop();
    queue.Push(1, log.Entry(1));  // dropped even though its kind would survive the stop
    queue.Push(0, log.Entry(0));
    gate.release.set_value();
    queue.Join();
    QCOMPARE(log.Ran(), std::vector<int>{});
}

void TaskQueueTest::throwingTaskDoesNotEndTheWorker_data()
{
    QTest::addColumn<int>("what");
    QTest::newRow("standard exception") << 0;
    QTest::newRow("system error") << 1;
    QTest::newRow("int") << 2;
    QTest::newRow("class outside the standard family") << 3;
}

void TaskQueueTest::throwingTaskDoesNotEndTheWorker()
{
    QFETCH(int, what);
    struct NotStandard {};

    RunLog log;
    TaskQueue queue;
    std::promise<void> done;
    queue.Push(0, [what] {
        switch (what) {
        case 0:
            // The message content is irrelevant here; only the worker surviving the throw is
            // checked.
            throw std::runtime_error("task broke\nforged line");
        case 1:
            throw std::system_error(std::make_error_code(std::errc::io_error));
        case 2:
            throw 42;
        default:
            throw NotStandard{};
        }
    });
    queue.Push(0, log.Entry(7));
    queue.Push(0, [&done] { done.set_value(); });
    // The ten-second bound turns a dead worker into a failure instead of a hang.
    QCOMPARE(done.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    queue.Stop();
    queue.Join();
    // Only id 7 is logged, so the task after the throwing one ran on the same worker.
    QCOMPARE(log.Ran(), std::vector<int>{7});
}

void TaskQueueTest::stopOnIdleQueueEndsTheWorker()
{
    TaskQueue queue;
    queue.Stop();
    // Join runs on another thread so that a worker that never ends shows as a timeout.
    auto joined = std::async(std::launch::async, [&queue] { queue.Join(); });
    QCOMPARE(joined.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    joined.get();
}

void TaskQueueTest::joinFromItsOwnTaskRaisesSystemError()
{
    TaskQueue queue;
    std::promise<std::error_code> raised;
    queue.Push(0, [&] {
        try {
            // This runs on the worker itself, and the test expects resource_deadlock_would_occur;
            // an empty code would mean Join returned.
            queue.Join();
            raised.set_value({});
        } catch (const std::system_error& e) {
            raised.set_value(e.code());
        }
    });
    auto answer = raised.get_future();
    QCOMPARE(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    QVERIFY(answer.get() == std::errc::resource_deadlock_would_occur);
    // The failed Join leaves the worker running, so it still needs a real Stop and Join.
    queue.Stop();
    queue.Join();
}

void TaskQueueTest::joinTwiceRaisesSystemError()
{
    TaskQueue queue;
    queue.Stop();
    queue.Join();
    QVERIFY_EXCEPTION_THROWN(queue.Join(), std::system_error);
}

void TaskQueueTest::pushesFromSeveralThreadsAllRun()
{
    std::atomic<int> count{0};
    TaskQueue queue;
    std::vector<std::thread> pushers;
    // Four threads each pushing 500 tasks gives the expected 2000.
    for (int t = 0; t < 4; ++t)
        pushers.emplace_back([&] {
            for (int i = 0; i < 500; ++i)
                queue.Push(0, [&count] { ++count; });
        });
    for (auto& pusher : pushers)
        pusher.join();
    // The pushers are joined first, so this task is queued behind all 2000 increments.
    std::promise<void> done;
    queue.Push(0, [&done] { done.set_value(); });
    done.get_future().wait();
    queue.Stop();
    queue.Join();
    QCOMPARE(count.load(), 2000);
}

QTEST_GUILESS_MAIN(TaskQueueTest)
#include "tst_taskqueue.moc"
