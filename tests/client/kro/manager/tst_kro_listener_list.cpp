// The manager's listener lists: membership rules, listeners that add or remove
// listeners (themselves included) or run an event loop inside their call, and a
// removal racing a call on another thread.

#include "KROListenerHub.h"

#include <QEventLoop>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

class CountingListener : public KROMessageListener {
public:
    std::function<void()> during;  // run inside each call
    std::atomic<int> calls{0};

    void onKRORecvMessage(const std::string& json) override
    {
        (void)json;
        ++calls;
        if (during)
            during();
    }
};

}  // namespace

class TestKroListenerList : public QObject {
    Q_OBJECT

private slots:
    void addIgnoresNullAndDuplicates()
    {
        KROListenerHub hub;
        CountingListener a;
        CountingListener b;
        hub.Messages().Add(nullptr);
        hub.Messages().Add(&a);
        hub.Messages().Add(&a);
        hub.Messages().Add(&b);
        hub.Messages().Remove(&b);
        hub.Messages().Remove(&b);  // not held: no change
        hub.WholeMessage("[]");
        QCOMPARE(a.calls.load(), 1);
        QCOMPARE(b.calls.load(), 0);
    }

    // Each kind of change made from inside a call takes effect without a deadlock:
    // a removed listener later in the walk is skipped, one added is called from the
    // next notification on.
    void listenersChangeTheListFromInsideTheirCall_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("firstCalls");
        QTest::addColumn<int>("secondCalls");
        QTest::addColumn<int>("thirdCalls");
        // Two notifications; the first listener makes the change in its first call.
        QTest::newRow("removes itself") << "removeSelf" << 1 << 2 << 0;
        QTest::newRow("removes the next listener") << "removeNext" << 2 << 0 << 0;
        QTest::newRow("adds a third listener") << "addThird" << 2 << 2 << 1;
    }

    void listenersChangeTheListFromInsideTheirCall()
    {
        QFETCH(QString, change);
        QFETCH(int, firstCalls);
        QFETCH(int, secondCalls);
        QFETCH(int, thirdCalls);
        KROListenerHub hub;
        CountingListener first;
        CountingListener second;
        CountingListener third;
        bool done = false;
        first.during = [&] {
            if (done)
                return;
            done = true;
            if (change == QLatin1String("removeSelf"))
                hub.Messages().Remove(&first);
            else if (change == QLatin1String("removeNext"))
                hub.Messages().Remove(&second);
            else
                hub.Messages().Add(&third);
        };
        hub.Messages().Add(&first);
        hub.Messages().Add(&second);
        hub.WholeMessage("[]");
        hub.WholeMessage("[]");
        QCOMPARE(first.calls.load(), firstCalls);
        QCOMPARE(second.calls.load(), secondCalls);
        QCOMPARE(third.calls.load(), thirdCalls);
    }

    // A listener that runs an event loop (as a modal dialog does) while another
    // notification of the same list arrives from inside that loop.
    void listenerRunsAnEventLoopInsideItsCall()
    {
        KROListenerHub hub;
        CountingListener modal;
        CountingListener other;
        bool nested = false;
        modal.during = [&] {
            if (nested)
                return;
            nested = true;
            QEventLoop loop;
            QTimer::singleShot(0, [&] {
                hub.WholeMessage("[]");
                hub.Messages().Remove(&other);
                loop.quit();
            });
            loop.exec();
        };
        hub.Messages().Add(&modal);
        hub.Messages().Add(&other);
        hub.WholeMessage("[]");
        QCOMPARE(modal.calls.load(), 2);
        // Called from the nested notification only: removed before the outer walk reached it.
        QCOMPARE(other.calls.load(), 1);
    }

    // Remove on one thread while the listener is inside a call on another: Remove
    // returns only after that call has returned, and no call starts after it.
    void removeWaitsForACallOnAnotherThread()
    {
        KROListenerHub hub;
        CountingListener listener;
        std::atomic<bool> inside{false};
        std::atomic<bool> release{false};
        std::atomic<bool> returned{false};
        listener.during = [&] {
            inside = true;
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            returned = true;
        };
        hub.Messages().Add(&listener);
        std::thread notifier([&] { hub.WholeMessage("[]"); });
        QTRY_VERIFY(inside.load());
        std::atomic<bool> returnedBeforeRemove{false};
        std::thread remover([&] {
            hub.Messages().Remove(&listener);
            returnedBeforeRemove = returned.load();
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        release = true;
        remover.join();
        notifier.join();
        QVERIFY(returnedBeforeRemove.load());
        listener.during = nullptr;
        hub.WholeMessage("[]");
        QCOMPARE(listener.calls.load(), 1);
    }

    // Many notifications on several threads against adds and removes: every call
    // made lands on a listener held at that moment (the sanitizer build checks the
    // rest).
    void concurrentNotificationsAndChanges()
    {
        KROListenerHub hub;
        std::vector<std::unique_ptr<CountingListener>> listeners;
        for (int i = 0; i < 8; ++i)
            listeners.push_back(std::make_unique<CountingListener>());
        std::atomic<bool> stop{false};
        std::vector<std::thread> notifiers;
        for (int t = 0; t < 3; ++t) {
            notifiers.emplace_back([&] {
                while (!stop)
                    hub.WholeMessage("[]");
            });
        }
        for (int round = 0; round < 300; ++round) {
            CountingListener* l = listeners[round % listeners.size()].get();
            hub.Messages().Add(l);
            hub.Messages().Remove(l);
            const int after = l->calls.load();
            std::this_thread::sleep_for(std::chrono::microseconds(50));
            QCOMPARE(l->calls.load(), after);
        }
        stop = true;
        for (std::thread& t : notifiers)
            t.join();
    }
};

QTEST_GUILESS_MAIN(TestKroListenerList)
#include "tst_kro_listener_list.moc"
