// How long a controller lives: DestroySlatrixController drops the library's
// reference, the engine's references keep the object until its browser has closed,
// and a browser still being created when the host lets go is closed on arrival.
// The exports are compiled into this test, and the library starts the engine in
// this process (the render program lives beside the test).

#include "Slatrix.h"
#include "SlatrixControllerImpl.h"
#include "SlatrixModule.h"

#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

// A controller that tells when it is gone and whether it holds a browser.
class WatchedController : public SlatrixControllerImpl {
public:
    explicit WatchedController(std::shared_ptr<std::atomic<bool>> destroyed)
        : SlatrixControllerImpl(false),
          destroyed_(destroyed)
    {
    }

    void OnAfterCreated(CefRefPtr<CefBrowser> browser) override
    {
        SlatrixControllerImpl::OnAfterCreated(browser);
        created_ = true;
    }

    void OnBeforeClose(CefRefPtr<CefBrowser> browser) override
    {
        SlatrixControllerImpl::OnBeforeClose(browser);
        closed_ = true;
    }

    std::atomic<bool> created_{false};
    std::atomic<bool> closed_{false};

protected:
    ~WatchedController() override { *destroyed_ = true; }

private:
    std::shared_ptr<std::atomic<bool>> destroyed_;
};

class NullCallback : public SlatrixCallback {
public:
    void onSLXError(SlatrixErrorCode, const char*) override {}
    void onSLXWarning(SlatrixWarningCode, const char*) override {}
    void onSLXInit() override {}
};

// What CreateSlatrixController does, with a controller the test can watch.
WatchedController* CreateWatched(std::shared_ptr<std::atomic<bool>> destroyed)
{
    WatchedController* controller = new WatchedController(destroyed);
    controller->AddRef();
    return controller;
}

bool CreateBrowserFor(WatchedController* controller)
{
    engine::CefWindowInfo windowInfo;
    windowInfo.SetAsPopup(0, CefString());
    return CefBrowserHost::CreateBrowser(windowInfo, controller, CefString("about:blank"), engine::CefBrowserSettings(),
                                         nullptr, nullptr);
}

}  // namespace

class TestControllerLifetime : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dataDir_;

private slots:
    void initTestCase()
    {
        QVERIFY(dataDir_.isValid());
        qputenv("XDG_DATA_HOME", dataDir_.path().toUtf8());
        SlatrixController* first = CreateSlatrixController(false);
        QVERIFY(first);
        QCOMPARE(SlatrixModule::Instance().StartupState(), int32_t(SlatrixModule::kReady));
        DestroySlatrixController(&first);
        QVERIFY(!first);
    }

    void controllerWithoutBrowserIsFreedAtDestroy()
    {
        auto destroyed = std::make_shared<std::atomic<bool>>(false);
        SlatrixController* controller = CreateWatched(destroyed);
        NullCallback callback;
        controller->AddCallback(&callback);
        DestroySlatrixController(&controller);
        QVERIFY(!controller);
        QVERIFY(destroyed->load());
    }

    void destroyClearsCallbacksAndClosesTheBrowser()
    {
        auto destroyed = std::make_shared<std::atomic<bool>>(false);
        WatchedController* watched = CreateWatched(destroyed);
        NullCallback callback;
        watched->AddCallback(&callback);
        QVERIFY(CreateBrowserFor(watched));
        QTRY_VERIFY_WITH_TIMEOUT(watched->created_.load(), 30000);
        QVERIFY(watched->GetBoardRenderView() != 0);

        // The engine holds the object while the browser is open.
        SlatrixController* controller = watched;
        watched->AddRef();  // the test's own, to look at the object after Destroy
        DestroySlatrixController(&controller);
        QVERIFY(!controller);
        QVERIFY(watched->Callbacks().empty());
        QTRY_VERIFY_WITH_TIMEOUT(watched->closed_.load(), 30000);
        QCOMPARE(watched->GetBoardRenderView(), SlatrixWindowHandle(0));
        QVERIFY(!destroyed->load());
        watched->Release();
        // Freed once the engine has let go of the closed browser's client.
        QTRY_VERIFY_WITH_TIMEOUT(destroyed->load(), 30000);
    }

    void browserArrivingAfterDestroyIsClosed()
    {
        auto destroyed = std::make_shared<std::atomic<bool>>(false);
        WatchedController* watched = CreateWatched(destroyed);
        QVERIFY(CreateBrowserFor(watched));
        // Let go before the engine has reported the browser.
        SlatrixController* controller = watched;
        DestroySlatrixController(&controller);
        QVERIFY(!controller);
        QTRY_VERIFY_WITH_TIMEOUT(destroyed->load(), 30000);
    }

    void destroyIgnoresNullArguments()
    {
        DestroySlatrixController(nullptr);
        SlatrixController* none = nullptr;
        DestroySlatrixController(&none);
        QVERIFY(!none);
    }
};

QTEST_GUILESS_MAIN(TestControllerLifetime)
#include "tst_controllerlifetime.moc"
