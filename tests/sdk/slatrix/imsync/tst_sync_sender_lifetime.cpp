// The controller's sync-data sender against sends in progress on other threads
// (as the engine's UI thread sends the page's sync data) when the controller's
// last reference drops: the controller waits for them, failure reports included,
// before its channel and itself go. Under the sanitizer build a send that outlives
// the controller shows as a use after free.

#include "HeldImLibrary.h"
#include "SlatrixControllerImpl.h"
#include "SlatrixNotifyWindow.h"

#include <QCoreApplication>
#include <QtTest>

#include <thread>
#include <vector>

class SyncSenderLifetimeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(SlatrixNotifyWindow::Instance().Make()); }

    void lastReferenceWaitsForSendsInProgress_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("sends accepted") << 0;
        QTest::newRow("sends refused, the failure reported") << 1;
    }

    void lastReferenceWaitsForSendsInProgress()
    {
        QFETCH(int, answer);
        constexpr int kSenders = 4;
        HeldImSetSends(300, answer);
        CefRefPtr<SlatrixControllerImpl> controller = new SlatrixControllerImpl(true);
        controller->SetImLibrary({kHeldImSoname, std::string()});
        SlatrixAuthParam auth;
        auth.userId = "31001";
        SlatrixInitParam param;
        param.imSyncEnable = true;
        controller->Init(auth, 1301, param);
        QCOMPARE(controller->ImGroupId(), std::string("1301"));

        // The sending threads hold no reference, so the main thread's is the last.
        SlatrixControllerImpl* const target = controller.get();
        const int begun = HeldImSendsBegun();
        std::vector<std::thread> senders;
        for (int i = 0; i < kSenders; ++i)
            senders.emplace_back([target] { target->Events().onSyncData(CefString("{\"s\":1}")); });
        QTRY_COMPARE(HeldImSendsBegun() - begun, kSenders);

        controller = nullptr;
        const int stillSending = HeldImSendsInProgress();
        for (std::thread& sender : senders)
            sender.join();
        QCOMPARE(stillSending, 0);
        // Whatever the failure reports posted runs now.
        QTest::qWait(50);
    }
};

QTEST_GUILESS_MAIN(SyncSenderLifetimeTest)
#include "tst_sync_sender_lifetime.moc"
