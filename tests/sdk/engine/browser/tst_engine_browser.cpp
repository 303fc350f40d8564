/*
 * Drives the embedded browser engine end to end from one test process. initTestCase starts the
 * engine once with its data, log and pages in a temporary directory, and cleanupTestCase shuts it
 * down after every test has run. Each test creates a browser whose EngineTestClient records the
 * engine's callbacks under its lock; because those callbacks arrive on the engine's own threads,
 * the test polls the recorded fields with the QTRY macros. The tests cover task threads and
 * ordering, windowless painting, load errors, a windowed browser embedded in a Qt widget through
 * X11, context menus, popups and closing.
 */
#include <xcb/xcb.h>

#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QScreen>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>
#include <QWindow>
#include <QtTest>
#include <atomic>
#include <thread>

#include "EngineTestClient.h"

using enginetest::EngineTestClient;

class EngineBrowserTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void tasksRunInOrderOnTheirThreads();
    void windowlessBrowserPaintsItsViewSize();
    void loadErrorsCarryTheNetworkCode_data();
    void loadErrorsCarryTheNetworkCode();
    void windowedBrowserRendersInsideAHostWidget();
    void rightClickAsksTheClientForTheMenu();
    void pageOpenedWindowIsAPopupOfTheSameClient();
    void closeBrowserEndsWithOnBeforeClose();

private:
    QString WritePage(const QString& name, const QString& html);
    engine::CefRefPtr<EngineTestClient> Create(const QString& url, bool windowless);

    QTemporaryDir dir_;
};

// Writes the HTML as UTF-8 into the temporary directory and returns it as a file URL for the
// browser to load.
QString EngineBrowserTest::WritePage(const QString& name, const QString& html)
{
    const QString path = dir_.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(html.toUtf8());
    return QUrl::fromLocalFile(path).toString();
}

// Windowless browsers paint through the client's render handler; otherwise the engine makes its
// own native window. Returns null only if CreateBrowser refuses; the browser object arrives later
// through OnAfterCreated, so callers wait on Browser().
engine::CefRefPtr<EngineTestClient> EngineBrowserTest::Create(const QString& url, bool windowless)
{
    engine::CefRefPtr<EngineTestClient> client(new EngineTestClient());
    engine::CefWindowInfo info;
    if (windowless)
        info.SetAsWindowless(0);
    else
        info.SetAsPopup(0, "");
    info.width = 400;
    info.height = 300;
    if (!engine::CefBrowserHost::CreateBrowser(info, client.get(), url.toStdString(), engine::CefBrowserSettings(),
                                               nullptr, nullptr))
        return nullptr;
    return client;
}

void EngineBrowserTest::initTestCase()
{
    QVERIFY(dir_.isValid());
    // Anything resolved through XDG_DATA_HOME then lands inside the temporary directory.
    qputenv("XDG_DATA_HOME", dir_.filePath("data").toUtf8());
    // Nothing runs before start-up.
    QVERIFY(!engine::CefPostTask(engine::TID_UI, []() {}));
    QVERIFY(enginetest::StartEngine(dir_.filePath("engine.log"), dir_.path()));
    // A second start-up while running is refused.
    engine::CefSettings settings;
    QVERIFY(!engine::CefInitialize(engine::CefMainArgs(), settings, nullptr, nullptr));
}

void EngineBrowserTest::cleanupTestCase()
{
    // Runs once after all tests, so every test shares the single engine started in initTestCase.
    engine::CefShutdown();
}

void EngineBrowserTest::tasksRunInOrderOnTheirThreads()
{
    // Shared through a shared_ptr so the tasks may outlive this stack frame; the mutex is needed
    // because tasks run on engine threads while the test thread reads.
    struct Record {
        std::mutex mutex;
        std::vector<int> order;
        bool ui_ok = true;
        bool file_ok = true;
    };
    auto record = std::make_shared<Record>();
    // The engine runs its own message loop thread, so the test thread is never the UI thread.
    QVERIFY(!engine::CefCurrentlyOn(engine::TID_UI));
    // Posted first but delayed 50 ms; the test expects it after all 200 immediate tasks, giving
    // the order 0..199 then 1000.
    engine::CefPostDelayedTask(
        engine::TID_UI,
        [record]() {
            std::lock_guard<std::mutex> l(record->mutex);
            record->order.push_back(1000);
        },
        50);
    for (int i = 0; i < 200; ++i) {
        QVERIFY(engine::CefPostTask(engine::TID_UI, [record, i]() {
            std::lock_guard<std::mutex> l(record->mutex);
            // A wrong thread is recorded in a flag rather than asserted, since QVERIFY belongs on
            // the test thread, and checked once all tasks have run.
            if (!engine::CefCurrentlyOn(engine::TID_UI) || engine::CefCurrentlyOn(engine::TID_FILE))
                record->ui_ok = false;
            record->order.push_back(i);
        }));
    }
    QVERIFY(engine::CefPostTask(engine::TID_FILE, [record]() {
        std::lock_guard<std::mutex> l(record->mutex);
        if (!engine::CefCurrentlyOn(engine::TID_FILE))
            record->file_ok = false;
    }));
    // 201 is the 200 immediate tasks plus the delayed one; the FILE task records only its flag,
    // not an order entry.
    QTRY_VERIFY(([&] {
        std::lock_guard<std::mutex> l(record->mutex);
        return record->order.size() == 201;
    })());
    std::lock_guard<std::mutex> l(record->mutex);
    for (int i = 0; i < 200; ++i)
        QCOMPARE(record->order[size_t(i)], i);
    QCOMPARE(record->order.back(), 1000);
    QVERIFY(record->ui_ok);
    QVERIFY(record->file_ok);
    // Posting to the renderer thread is refused in this process.
    QVERIFY(!engine::CefPostTask(engine::TID_RENDERER, []() {}));
}

void EngineBrowserTest::windowlessBrowserPaintsItsViewSize()
{
    const QString url = WritePage("red.html", "<html><body style='margin:0;background:#ff0000'></body></html>");
    engine::CefRefPtr<EngineTestClient> client(new EngineTestClient());
    // Set before creation so GetViewRect reports 320x240 and the first frame has that size.
    client->SetViewRect(engine::CefRect(0, 0, 320, 240));
    engine::CefWindowInfo info;
    info.SetAsWindowless(0);
    QVERIFY(engine::CefBrowserHost::CreateBrowser(info, client.get(), url.toStdString(), engine::CefBrowserSettings(),
                                                  nullptr, nullptr));
    QTRY_VERIFY_WITH_TIMEOUT(client->Browser() != nullptr, testsupport::kWaitLimitMs);
    // A windowless browser has no native window, so its handle is 0.
    QCOMPARE(client->Browser()->GetHost()->GetWindowHandle(), engine::CefWindowHandle(0));
    QVERIFY(client->Browser()->GetHost()->IsWindowRenderingDisabled());
    // Pixel (160,120) is the centre of the 320x240 frame and must show the page's red background.
    QTRY_VERIFY_WITH_TIMEOUT(client->Locked([&] {
        return !client->frame_.isNull() && client->frame_.size() == QSize(320, 240) &&
               client->frame_.pixel(160, 120) == qRgb(255, 0, 0);
    }),
                             testsupport::kWaitLimitMs);
    client->Locked([&] { return client->frame_.save(dir_.filePath("windowless.png")); });
    // A still page sends no further frames; a change sends one.
    QTest::qWait(1500);
    // The paint count is taken after the page has settled; an equal count 1.5 s later means
    // nothing repainted without a change.
    const int still = client->Locked([&] { return client->paints_; });
    QTest::qWait(1500);
    QCOMPARE(client->Locked([&] { return client->paints_; }), still);
    client->Browser()->GetMainFrame()->ExecuteJavaScript("document.body.style.background = '#0000ff';", "", 0);
    QTRY_VERIFY_WITH_TIMEOUT(client->Locked([&] { return client->frame_.pixel(160, 120) == qRgb(0, 0, 255); }),
                             testsupport::kWaitLimitMs);

    // WasResized makes the engine ask GetViewRect again, so the next frame must come at the new
    // 200x100.
    client->SetViewRect(engine::CefRect(0, 0, 200, 100));
    client->Browser()->GetHost()->WasResized();
    QTRY_VERIFY_WITH_TIMEOUT(client->Locked([&] { return client->frame_.size() == QSize(200, 100); }),
                             testsupport::kWaitLimitMs);
    client->Browser()->GetHost()->CloseBrowser(false);
    QTRY_VERIFY_WITH_TIMEOUT(client->Browser() == nullptr, testsupport::kWaitLimitMs);
}

void EngineBrowserTest::loadErrorsCarryTheNetworkCode_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    // Binding port 0 gets a free local port; closing the server again leaves nothing listening
    // there, so connecting should be refused.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    const quint16 port = server.serverPort();
    server.close();
    // The expected message is the error name, a space, then the full URL including the query,
    // matching how OnLoadError records it.
    QTest::newRow("connection refused") << QString("http://127.0.0.1:%1/board.html?t=1").arg(port)
                                        << int(engine::ERR_CONNECTION_REFUSED) << "ERR_CONNECTION_REFUSED";
    QTest::newRow("missing file") << QUrl::fromLocalFile(dir_.filePath("missing.html")).toString()
                                  << int(engine::ERR_FILE_NOT_FOUND) << "ERR_FILE_NOT_FOUND";
}

void EngineBrowserTest::loadErrorsCarryTheNetworkCode()
{
    QFETCH(QString, url);
    QFETCH(int, code);
    QFETCH(QString, text);
    engine::CefRefPtr<EngineTestClient> client = Create(url, true);
    QVERIFY(client);
    // Waits up to 30000 ms for the first recorded load error.
    QTRY_VERIFY_WITH_TIMEOUT(client->Locked([&] { return !client->load_errors_.empty(); }), 30000);
    const auto error = client->Locked([&] { return client->load_errors_.front(); });
    QCOMPARE(error.first, code);
    QCOMPARE(QString::fromStdString(error.second), text + " " + url);
    // A failed load must not also be reported as a finished load.
    QVERIFY(client->Locked([&] { return client->load_ends_.empty(); }));
    // true forces the close without waiting on the page.
    client->Browser()->GetHost()->CloseBrowser(true);
    QTRY_VERIFY_WITH_TIMEOUT(client->Browser() == nullptr, testsupport::kWaitLimitMs);
}

void EngineBrowserTest::windowedBrowserRendersInsideAHostWidget()
{
    const QString url =
        WritePage("green.html",
                  "<html><body style='margin:0;background:#00c000'><script>"
                  "window.addEventListener('resize', function () { CppCallback('size', innerWidth, innerHeight); });"
                  "</script></body></html>");
    QWidget host;
    host.setWindowTitle("host");
    // The blue host against the page's green lets each screenshot pixel be told apart as host or
    // browser.
    host.setStyleSheet("background: #0000ff");
    host.setGeometry(50, 50, 500, 400);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));

    engine::CefRefPtr<EngineTestClient> client = Create(url, false);
    QVERIFY(client);
    QTRY_VERIFY_WITH_TIMEOUT(client->Browser() != nullptr, testsupport::kWaitLimitMs);
    const engine::CefWindowHandle window = client->Browser()->GetHost()->GetWindowHandle();
    QVERIFY(window != 0);
    // A windowed browser has a real handle and rendering through it is not disabled.
    QVERIFY(!client->Browser()->GetHost()->IsWindowRenderingDisabled());
    // Waiting for the load means the green page is painted before the window is embedded.
    QTRY_VERIFY_WITH_TIMEOUT(client->Locked([&] { return !client->load_ends_.empty(); }), testsupport::kWaitLimitMs);

    // The host takes the window into its widget; the library places it.
    QVERIFY(engine::NativeWindow::Reparent(window, host.winId(), 0, 0));
    // Inside the host the browser covers x 20..319 and y 30..229.
    QVERIFY(engine::NativeWindow::MoveResize(window, 20, 30, 300, 200));
    QVERIFY(engine::NativeWindow::Show(window));
    QVERIFY(engine::NativeWindow::Sync());

    auto grab = [&]() { return QGuiApplication::primaryScreen()->grabWindow(host.winId()).toImage(); };
    // Pixel (170,130) is the browser's centre: 20 + 300/2 and 30 + 200/2.
    QTRY_VERIFY_WITH_TIMEOUT(grab().pixelColor(170, 130) == QColor(0, 0xc0, 0), testsupport::kWaitLimitMs);
    QImage shot = grab();
    shot.save(dir_.filePath("windowed.png"));
    // When ENGINE_TEST_SHOTS names a directory, the screenshot is also saved there.
    if (qEnvironmentVariableIsSet("ENGINE_TEST_SHOTS"))
        shot.save(qEnvironmentVariable("ENGINE_TEST_SHOTS") + "/windowed.png");
    // The sample points test the edges: with the browser at x 20..319 and y 30..229, (25,35) and
    // (315,225) lie inside and (10,10) and (330,240) outside.
    QCOMPARE(shot.pixelColor(10, 10), QColor(0, 0, 0xff));    // host outside the browser
    QCOMPARE(shot.pixelColor(25, 35), QColor(0, 0xc0, 0));    // browser's top-left corner
    QCOMPARE(shot.pixelColor(315, 225), QColor(0, 0xc0, 0));  // bottom-right inside
    QCOMPARE(shot.pixelColor(330, 240), QColor(0, 0, 0xff));  // just outside

    // Drains earlier messages so only callbacks caused by the resize are examined.
    client->TakeMessages();
    // The page's resize listener calls CppCallback with the new inner size; the loop collects
    // message dumps until the last one reads size 420 by 330.
    QVERIFY(engine::NativeWindow::MoveResize(window, 0, 0, 420, 330));
    std::vector<std::string> sizes;
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                 for (const auto& m : client->TakeMessages())
                                     sizes.push_back(m.dump);
                                 return !sizes.empty() && sizes.back() == "[s:\"size\",i:420,i:330]";
                             })(),
                             testsupport::kWaitLimitMs);
    // (410,320) lies inside the new 420x330 area at the origin, and (430,340) just beyond it.
    QTRY_VERIFY_WITH_TIMEOUT(grab().pixelColor(410, 320) == QColor(0, 0xc0, 0), testsupport::kWaitLimitMs);
    shot = grab();
    if (qEnvironmentVariableIsSet("ENGINE_TEST_SHOTS"))
        shot.save(qEnvironmentVariable("ENGINE_TEST_SHOTS") + "/windowed-resized.png");
    QCOMPARE(shot.pixelColor(430, 340), QColor(0, 0, 0xff));

    // Detached from the host (re-parented to the root), then closed; a window
    // that no longer exists is harmless.
    QVERIFY(engine::NativeWindow::Reparent(window, 0, 0, 0));
    client->Browser()->GetHost()->CloseBrowser(false);
    QTRY_VERIFY_WITH_TIMEOUT(client->Browser() == nullptr, testsupport::kWaitLimitMs);
    // Gives the closed window time to be destroyed, so the MoveResize and Sync below act on a
    // handle that no longer exists and must still succeed.
    QTest::qWait(300);
    QVERIFY(engine::NativeWindow::MoveResize(window, 0, 0, 10, 10));
    QVERIFY(engine::NativeWindow::Sync());
}

namespace {
// A right click as the X server would deliver it to the window.
void RightClick(engine::CefWindowHandle window, int x, int y)
{
    // Opens its own X connection and sends a synthetic press and then release of button 3 straight
    // to the window, using the same coordinates for window and root position.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    for (uint8_t type : {uint8_t(XCB_BUTTON_PRESS), uint8_t(XCB_BUTTON_RELEASE)}) {
        xcb_button_press_event_t e{};
        e.response_type = type;
        e.detail = 3;
        e.root = screen->root;
        e.event = static_cast<xcb_window_t>(window);
        e.child = XCB_NONE;
        e.event_x = static_cast<int16_t>(x);
        e.event_y = static_cast<int16_t>(y);
        e.root_x = static_cast<int16_t>(x);
        e.root_y = static_cast<int16_t>(y);
        // X reports the button state as it was before the event, so only the release carries the
        // button-3 mask.
        e.state = type == XCB_BUTTON_RELEASE ? XCB_BUTTON_MASK_3 : 0;
        e.same_screen = 1;
        e.time = XCB_CURRENT_TIME;
        // With propagate 0 the event goes only to clients that selected the matching mask on this
        // window.
        xcb_send_event(c, 0, static_cast<xcb_window_t>(window),
                       type == XCB_BUTTON_PRESS ? XCB_EVENT_MASK_BUTTON_PRESS : XCB_EVENT_MASK_BUTTON_RELEASE,
                       reinterpret_cast<const char*>(&e));
        xcb_flush(c);
        QTest::qWait(50);
    }
    xcb_disconnect(c);
}
}  // namespace

void EngineBrowserTest::rightClickAsksTheClientForTheMenu()
{
    const QString url = WritePage("menu.html", "<html><body style='margin:0;height:100%'>menu</body></html>");
    engine::CefRefPtr<EngineTestClient> client = Create(url, false);
    QVERIFY(client);
    QTRY_VERIFY_WITH_TIMEOUT(client->Locked([&] { return !client->load_ends_.empty(); }), testsupport::kWaitLimitMs);
    const engine::CefWindowHandle window = client->Browser()->GetHost()->GetWindowHandle();
    // The browser's native window is set to 300x200 at (100,100); the click at (150,100) in window
    // coordinates falls inside it, on the page.
    QVERIFY(engine::NativeWindow::MoveResize(window, 100, 100, 300, 200));
    QVERIFY(engine::NativeWindow::Sync());
    QTest::qWait(300);
    RightClick(window, 150, 100);
    // menu_flags_ starts at -1, so any other value means OnBeforeContextMenu has run.
    QTRY_VERIFY_WITH_TIMEOUT(client->Locked([&] { return client->menu_flags_ != -1; }), testsupport::kWaitLimitMs);
    // A click on the page: the page flag and the default page items.
    QVERIFY(client->Locked([&] { return client->menu_flags_; }) & engine::CM_TYPEFLAG_PAGE);
    // 5 is the number of items the engine put in the model before the client cleared it.
    QCOMPARE(client->Locked([&] { return client->menu_defaults_; }), 5);
    client->Browser()->GetHost()->CloseBrowser(true);
    QTRY_VERIFY_WITH_TIMEOUT(client->Browser() == nullptr, testsupport::kWaitLimitMs);
}

void EngineBrowserTest::pageOpenedWindowIsAPopupOfTheSameClient()
{
    const QString url = WritePage("opener.html", "<html><body>opener</body></html>");
    engine::CefRefPtr<EngineTestClient> client = Create(url, true);
    QVERIFY(client);
    QTRY_VERIFY_WITH_TIMEOUT(client->Locked([&] { return !client->load_ends_.empty(); }), testsupport::kWaitLimitMs);
    // OnAfterCreated appends the popup to browsers_ but leaves browser_ on the opener, so
    // browsers_[1] is the popup.
    client->Browser()->GetMainFrame()->ExecuteJavaScript("window.open('opener.html', 'popup');", "", 0);
    QTRY_VERIFY_WITH_TIMEOUT(client->Locked([&] { return client->browsers_.size() == 2; }), testsupport::kWaitLimitMs);
    engine::CefRefPtr<engine::CefBrowser> popup = client->Locked([&] { return client->browsers_[1]; });
    QVERIFY(popup->IsPopup());
    QVERIFY(!client->Browser()->IsPopup());
    QVERIFY(popup->GetIdentifier() != client->Browser()->GetIdentifier());
    // Scripts reach the popup's page, and the page may close it.
    QTRY_VERIFY_WITH_TIMEOUT(client->Locked([&] { return client->load_ends_.size() == 2; }), testsupport::kWaitLimitMs);
    popup->GetMainFrame()->ExecuteJavaScript("CppCallback('in popup'); window.close();", "", 0);
    QTRY_VERIFY_WITH_TIMEOUT(client->Locked([&] { return client->closed_.size() == 1; }), testsupport::kWaitLimitMs);
    // Only the popup closed; the opener is still open.
    QCOMPARE(client->Locked([&] { return client->closed_[0]; }), popup->GetIdentifier());
    // Exactly the one CppCallback from the popup was received.
    QCOMPARE(client->TakeMessages().size(), size_t(1));
    client->Browser()->GetHost()->CloseBrowser(false);
    QTRY_VERIFY_WITH_TIMEOUT(client->Browser() == nullptr, testsupport::kWaitLimitMs);
}

void EngineBrowserTest::closeBrowserEndsWithOnBeforeClose()
{
    const QString url = WritePage("close.html", "<html><body>close</body></html>");
    engine::CefRefPtr<EngineTestClient> client = Create(url, true);
    QTRY_VERIFY_WITH_TIMEOUT(client->Browser() != nullptr, testsupport::kWaitLimitMs);
    engine::CefRefPtr<engine::CefBrowser> browser = client->Browser();
    // A second CloseBrowser while the first is pending must not produce a second OnBeforeClose;
    // the count is checked again after 200 ms.
    browser->GetHost()->CloseBrowser(false);
    browser->GetHost()->CloseBrowser(false);
    QTRY_VERIFY_WITH_TIMEOUT(client->Locked([&] { return client->closed_.size() == 1; }), testsupport::kWaitLimitMs);
    QTest::qWait(200);
    QCOMPARE(client->Locked([&] { return client->closed_.size(); }), size_t(1));
    // A kept browser object acts on nothing once closed.
    browser->GetMainFrame()->ExecuteJavaScript("CppCallback('late')", "", 0);
    QVERIFY(!browser->GetMainFrame()->IsValid());
    QTest::qWait(200);
    // The late CppCallback produced no message.
    QCOMPARE(client->MessageCount(), size_t(0));
    // The engine released its reference on the client.
    QVERIFY(client->HasOneRef());
}

QTEST_MAIN(EngineBrowserTest)
#include "tst_engine_browser.moc"
