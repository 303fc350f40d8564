// Delivery of board events to the host's callbacks on the process's main thread.

#include "RecordingCallback.h"

#include "SlatrixEngine.h"
#include "SlatrixEventDispatcher.h"
#include "SlatrixNotifyWindow.h"

#include <QtTest>

#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Stands for the controller that owns a dispatcher: counts its references.
class Owner : public CefBaseRefCounted {
public:
    // Only counts references; Release reports reaching zero but frees nothing. Tests check that
    // the count returns to 0, meaning every reference taken was given back.
    void AddRef() const override { ++count; }
    bool Release() const override { return --count == 0; }
    bool HasOneRef() const override { return count == 1; }
    bool HasAtLeastOneRef() const override { return count > 0; }
    mutable std::atomic<int> count{0};
};

// Joins before returning, so every event raised by `work` has been raised before the main thread's
// event loop gets to run again.
void RunOnOtherThread(const std::function<void()>& work)
{
    std::thread thread(work);
    thread.join();
}

// A host whose paint callback, while it looks at the first frame, has the engine
// paint the next one, and tells whether that paint came back and whether the
// first frame stayed as it was meanwhile.
class PaintDuringPaint : public RecordingCallback {
public:
    // Raises the second paint from the `painter` thread while the first paint callback is still
    // running.
    std::function<void()> nextPaint;
    std::thread painter;
    std::atomic<bool> nextReturned{false};
    // Set only by the first paint, after polling `nextReturned` for up to 2000 ms.
    bool nextReturnedInTime = false;
    bool firstFrameIntact = false;

    void onSLXOffscreenPaint(const void* data, int32_t width, int32_t height) override
    {
        // Only the first paint starts the nested paint, since `painter` is joinable from then on.
        // The second paint just records.
        if (!painter.joinable()) {
            const QByteArray before(static_cast<const char*>(data), width * height * 4);
            painter = std::thread([this] {
                nextPaint();
                nextReturned = true;
            });
            QElapsedTimer waited;
            waited.start();
            // Polls every 1 ms. If the second onOffscreenPaint blocked until this callback
            // returned, the loop would time out and `nextReturnedInTime` would stay false.
            while (!nextReturned && waited.elapsed() < 2000)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            nextReturnedInTime = nextReturned;
            // Compares the bytes at `data` with the copy taken before the second paint, to check
            // that the second frame did not overwrite the memory handed to this callback.
            firstFrameIntact = QByteArray(static_cast<const char*>(data), width * height * 4) == before;
        }
        RecordingCallback::onSLXOffscreenPaint(data, width, height);
    }
};

}  // namespace

class TestEventDispatch : public QObject {
    Q_OBJECT

private slots:
    // The notify window must be created before any test runs; if it fails, the whole test case
    // stops.
    void initTestCase() { QVERIFY(SlatrixNotifyWindow::Instance().Make()); }

    void deliversAtOnceOnTheMainThread()
    {
        // Raised on the main thread, the event reaches the callback before the call returns and
        // takes no reference to the owner.
        SlatrixEventDispatcher dispatcher(&owner_);
        RecordingCallback callback;
        dispatcher.AddCallback(&callback);
        dispatcher.onGotoBoard(CefString("b1"), CefString("f1"));
        QCOMPARE(callback.calls, QStringList{"gotoBoard b1 f1"});
        QCOMPARE(owner_.count.load(), 0);
    }

    void deliversEventsFromOtherThreadsInOrderOnTheMainThread()
    {
        SlatrixEventDispatcher dispatcher(&owner_);
        RecordingCallback callback;
        dispatcher.AddCallback(&callback);
        QStringList expected;
        // 300 rounds of 3 events give 900 queued events. The owner count of 900 shows one
        // reference held per queued event.
        RunOnOtherThread([&] {
            for (int i = 0; i < 300; ++i) {
                dispatcher.onAddFile(CefString(std::to_string(i)));
                dispatcher.onUndoStatusChanged(i % 2);
                dispatcher.onFileUploadStatus(CefString("p"), i, CefString("m"));
            }
        });
        for (int i = 0; i < 300; ++i)
            expected << QStringLiteral("addFile %1").arg(i) << QStringLiteral("undo %1").arg(i % 2)
                     << QStringLiteral("uploadStatus p %1 m").arg(i);
        // Nothing runs inside the raising calls.
        QVERIFY(callback.calls.isEmpty());
        QCOMPARE(owner_.count.load(), 900);
        // QTRY_COMPARE spins the event loop until the queued events run or the default timeout
        // passes.
        QTRY_COMPARE(callback.calls.size(), expected.size());
        QCOMPARE(callback.calls, expected);
        QVERIFY(callback.allOnMainThread);
        // Each event held its owner until it had run.
        QCOMPARE(owner_.count.load(), 0);
    }

    void editsOfTheListDuringADeliveryCountFromTheNextEvent()
    {
        SlatrixEventDispatcher dispatcher(&owner_);
        RecordingCallback first, second, late;
        dispatcher.AddCallback(&first);
        dispatcher.AddCallback(&second);
        // The first callback adds `late` and removes `second` while it is called.
        first.onCall = [&] {
            dispatcher.AddCallback(&late);
            dispatcher.RemoveCallback(&second);
        };
        // Edits made during this delivery do not affect it: `second` is still called and `late` is
        // not.
        dispatcher.onInit();
        QCOMPARE(first.calls, QStringList{"init"});
        QCOMPARE(second.calls, QStringList{"init"});
        QVERIFY(late.calls.isEmpty());

        first.onCall = nullptr;
        dispatcher.onInit();
        QCOMPARE(first.calls.size(), 2);
        QCOMPARE(second.calls.size(), 1);
        QCOMPARE(late.calls, QStringList{"init"});
    }

    void keepsOneEntryPerCallbackAndCallsTheLastAddedLast()
    {
        SlatrixEventDispatcher dispatcher(&owner_);
        RecordingCallback a, b;
        QStringList order;
        a.onCall = [&] { order << "a"; };
        b.onCall = [&] { order << "b"; };
        dispatcher.AddCallback(&a);
        dispatcher.AddCallback(&b);
        // Adding `a` again leaves two entries, adding null and removing an unregistered callback
        // change nothing, and the re-added `a` is called after `b`.
        dispatcher.AddCallback(&a);
        dispatcher.AddCallback(nullptr);
        RecordingCallback never;
        dispatcher.RemoveCallback(&never);
        QCOMPARE(dispatcher.Callbacks().size(), size_t(2));
        dispatcher.onHistroyDataSyncCompleted();
        QCOMPARE(order, QStringList({"b", "a"}));
    }

    void postedBoardListsOwnTheirIds()
    {
        SlatrixEventDispatcher dispatcher(&owner_);
        RecordingCallback callback;
        dispatcher.AddCallback(&callback);
        RunOnOtherThread([&] {
            // The list is destroyed when the lambda ends, before the main thread delivers the
            // events, so the posted events must carry their own copies of the ids.
            SlatrixListImpl boards;
            boards.Append("b1");
            boards.Append("b2");
            dispatcher.onAddBoard(boards, CefString("f"));
            dispatcher.onDeleteBoard(boards, CefString("f"));
        });
        QTRY_COMPARE(callback.calls, QStringList({"addBoard [b1,b2] f", "deleteBoard [b1,b2] f"}));
    }

    void eventsQueuedBeforeTheListIsClearedReachNoCallback()
    {
        SlatrixEventDispatcher dispatcher(&owner_);
        RecordingCallback callback;
        dispatcher.AddCallback(&callback);
        RunOnOtherThread([&] { dispatcher.onError(1, CefString("late")); });
        // Clears the callbacks while the error event is still queued. The event still runs and
        // releases its owner reference, but no callback receives it.
        dispatcher.ClearCallbacks();
        QTRY_COMPARE(owner_.count.load(), 0);
        QVERIFY(callback.calls.isEmpty());
    }

    void deliversTheHeldOffscreenFrame()
    {
        SlatrixEventDispatcher dispatcher(&owner_);
        RecordingCallback callback;
        dispatcher.AddCallback(&callback);
        std::vector<uint8_t> frame(800 * 600 * 4);
        for (size_t i = 0; i < frame.size(); ++i)
            frame[i] = static_cast<uint8_t>(i * 7);
        RunOnOtherThread([&] { dispatcher.onOffscreenPaint(frame.data(), 800, 600); });
        QTRY_COMPARE(callback.calls, QStringList{"paint 800x600"});
        QCOMPARE(callback.lastFrame.size(), 1920000);
        QVERIFY(
            std::equal(frame.begin(), frame.end(), reinterpret_cast<const uint8_t*>(callback.lastFrame.constData())));

        // Frames that come faster than the main thread runs: each delivery gives
        // the frame held when it runs.
        callback.calls.clear();
        std::vector<uint8_t> small(2 * 2 * 4, 9);
        // Both frames are raised before either delivery runs. Each delivery reads the frame held
        // at that moment, which is the 2x2 one, so both report 2x2 and `lastFrame` is 16 bytes of
        // value 9.
        RunOnOtherThread([&] {
            dispatcher.onOffscreenPaint(frame.data(), 800, 600);
            dispatcher.onOffscreenPaint(small.data(), 2, 2);
        });
        QTRY_COMPARE(callback.calls, QStringList({"paint 2x2", "paint 2x2"}));
        QCOMPARE(callback.lastFrame, QByteArray(16, 9));
    }

    void aPaintCallbackDoesNotHoldUpTheNextFrame()
    {
        SlatrixEventDispatcher dispatcher(&owner_);
        PaintDuringPaint callback;
        dispatcher.AddCallback(&callback);
        std::vector<uint8_t> first(8 * 8 * 4, 1);
        std::vector<uint8_t> second(8 * 8 * 4, 2);
        // Runs on `painter` from inside the first paint callback.
        callback.nextPaint = [&] { dispatcher.onOffscreenPaint(second.data(), 8, 8); };
        RunOnOtherThread([&] { dispatcher.onOffscreenPaint(first.data(), 8, 8); });
        QTRY_COMPARE(callback.calls, QStringList({"paint 8x8", "paint 8x8"}));
        // The painter thread uses `callback`, so it must be joined before `callback` goes out of
        // scope.
        callback.painter.join();
        QVERIFY(callback.nextReturnedInTime);
        QVERIFY(callback.firstFrameIntact);
        QCOMPARE(callback.lastFrame, QByteArray(8 * 8 * 4, 2));
        // QTRY_COMPARE, since the last reference may be released after the second paint's
        // delivery.
        QTRY_COMPARE(owner_.count.load(), 0);
    }

    void sendsSyncDataThroughTheChannelWhenThereIsOne()
    {
        SlatrixEventDispatcher dispatcher(&owner_);
        RecordingCallback callback;
        dispatcher.AddCallback(&callback);
        dispatcher.onSyncData(CefString("one"));
        QStringList sent;
        // Once a sender is set, sync data goes to the sender and not to the callbacks. Before
        // that, it reached the callbacks as "syncData one".
        dispatcher.SetSyncDataSender([&](const std::string& data) { sent << QString::fromStdString(data); });
        dispatcher.onSyncData(CefString("two"));
        QCOMPARE(callback.calls, QStringList{"syncData one"});
        QCOMPARE(sent, QStringList{"two"});
    }

private:
    // Shared by every test. Each test leaves its count at 0 so the next test starts clean.
    Owner owner_;
};

// Runs the tests under a QCoreApplication with no GUI, whose event loop on the main thread runs
// the queued deliveries.
QTEST_GUILESS_MAIN(TestEventDispatch)
#include "tst_event_dispatch.moc"
