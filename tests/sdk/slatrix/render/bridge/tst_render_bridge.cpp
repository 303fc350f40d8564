// The page function CppCallback, end to end: a page in the render process
// calls it and the browser half receives the process message "CppCallback"
// with the converted arguments.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>
#include <map>
#include <thread>

#include "EngineTestClient.h"

using enginetest::EngineTestClient;

// All tests share one windowless browser, created in initTestCase and closed in cleanupTestCase.
// init drains leftover messages, so each test starts with an empty queue.
class RenderBridgeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void callArrivesWithConvertedArguments_data();
    void callArrivesWithConvertedArguments();
    void unsupportedArgumentWritesBothErrorLines();
    void cyclicObjectCountsAsUnsupported();
    void callsBeforeTheChannelIsReadyAreKept();
    void subFramesGetTheFunction();
    void everyNavigationGetsANewContext();
    void scriptsRunInOrderAndIndependently_data();
    void scriptsRunInOrderAndIndependently();
    void floodsBothWaysKeepFlowing();
    void aClosedBrowserLeavesTheOthersWorking();
    void pageTextsInErrorLinesCannotStartALine();
    void callsCarryTheTagOfTheScriptThatRan();

private:
    QString WritePage(const QString& name, const QString& html);
    QString ReadLog();
    enginetest::Message CallAndWait(const QString& script);
    void LoadAndWait(const QString& url);

    // Holds the pages written by the tests, the engine log and the data folder, and removes them
    // when the test object goes away.
    QTemporaryDir dir_;
    // Tests read this log from a recorded size onward to see only the lines their own call
    // produced.
    QString log_path_;
    // Receives the process messages from the render process, plus load ends and flags, behind its
    // own lock.
    engine::CefRefPtr<EngineTestClient> client_;
};

// Writes the page into the temporary folder and returns it as a file URL for navigation; whether
// the open succeeded is not checked.
QString RenderBridgeTest::WritePage(const QString& name, const QString& html)
{
    const QString path = dir_.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(html.toUtf8());
    return QUrl::fromLocalFile(path).toString();
}

// Reads the whole log on every call. Callers note its size before an action and take mid()
// afterwards.
QString RenderBridgeTest::ReadLog()
{
    QFile f(log_path_);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

// XDG_DATA_HOME is redirected before the engine starts, so anything kept under it lands in the
// temporary folder. The browser is windowless with no parent. The test waits up to 30 s, first for
// the browser and then for its first load to end.
void RenderBridgeTest::initTestCase()
{
    QVERIFY(dir_.isValid());
    qputenv("XDG_DATA_HOME", dir_.filePath(QStringLiteral("data")).toUtf8());
    log_path_ = dir_.filePath(QStringLiteral("engine.log"));
    QVERIFY(enginetest::StartEngine(log_path_, dir_.path()));
    client_ = new EngineTestClient();
    const QString url = WritePage(QStringLiteral("blank.html"), QStringLiteral("<html><body>blank</body></html>"));
    engine::CefWindowInfo info;
    info.SetAsWindowless(0);
    QVERIFY(engine::CefBrowserHost::CreateBrowser(info, client_.get(), url.toStdString(), engine::CefBrowserSettings(),
                                                  nullptr, nullptr));
    QTRY_VERIFY_WITH_TIMEOUT(client_->Browser() != nullptr, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(client_->Locked([&] { return !client_->load_ends_.empty(); }), 30000);
}

// The browser is closed by force and released before CefShutdown. Only after shutdown are the
// client's wrong_source_ and off_ui_thread_ flags checked, so they cover the whole run.
void RenderBridgeTest::cleanupTestCase()
{
    if (client_ && client_->Browser())
        client_->Browser()->GetHost()->CloseBrowser(true);
    QTRY_VERIFY_WITH_TIMEOUT(client_->Browser() == nullptr, testsupport::kWaitLimitMs);
    engine::CefShutdown();
    QVERIFY(!client_->Locked([&] { return client_->wrong_source_ || client_->off_ui_thread_; }));
}

void RenderBridgeTest::init()
{
    client_->TakeMessages();
}

// Clears the recorded load ends under the lock before navigating, so a load end from an earlier
// visit to the same URL cannot end the wait too early. It then waits for a load end whose URL
// matches exactly.
void RenderBridgeTest::LoadAndWait(const QString& url)
{
    client_->Locked([&] {
        client_->load_ends_.clear();
        return 0;
    });
    client_->Browser()->GetMainFrame()->ExecuteJavaScript(
        "location.href = " + std::string("'") + url.toStdString() + "';", "test://load", 0);
    QTRY_VERIFY_WITH_TIMEOUT(client_->Locked([&] {
        for (const auto& u : client_->load_ends_)
            if (u == url.toStdString())
                return true;
        return false;
    }),
                             testsupport::kWaitLimitMs);
}

// Drains the queue, runs the script and waits up to 10 s for a message. On timeout it returns an
// empty Message, so later comparisons fail instead of indexing an empty vector. Only the first
// message is returned; any others are dropped.
enginetest::Message RenderBridgeTest::CallAndWait(const QString& script)
{
    client_->TakeMessages();
    client_->Browser()->GetMainFrame()->ExecuteJavaScript(script.toStdString(), "test://call", 0);
    if (!QTest::qWaitFor([&] { return client_->MessageCount() > 0; }, 10000))
        return {};
    std::vector<enginetest::Message> m = client_->TakeMessages();
    return m.front();
}

// In the dump, s: marks a string, i: an int, d: a double and b: a bool; null stands alone, [..] is
// a list and {key:value} a dictionary.
void RenderBridgeTest::callArrivesWithConvertedArguments_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no argument") << "CppCallback()"
                                 << "[]";
    // As a direct argument, undefined becomes null and keeps its position; inside arrays and
    // objects it is dropped instead.
    QTest::newRow("callback, undefined, 1") << "CppCallback('callback', undefined, 1)"
                                            << "[s:\"callback\",null,i:1]";
    QTest::newRow("array skips undefined") << "CppCallback([1, undefined, 2])"
                                           << "[[i:1,i:2]]";
    // A hole in an array literal is skipped like an undefined element.
    QTest::newRow("array hole skipped") << "CppCallback([1,,2])"
                                        << "[[i:1,i:2]]";
    QTest::newRow("object skips undefined member") << "CppCallback({a: undefined, b: 1})"
                                                   << "[{b:i:1}]";
    QTest::newRow("int, double, bool, nested null") << "CppCallback(3, 1.5, true, [null])"
                                                    << "[i:3,d:1.5,b:true,[null]]";
    // 2147483647 and -2147483648 fit in int32 and arrive as ints. 2147483648, one above the
    // maximum, arrives as a double, dumped to six significant digits as 2.14748e+09.
    QTest::newRow("int32 bounds") << "CppCallback(2147483647, -2147483648, 2147483648, 3e9)"
                                  << "[i:2147483647,i:-2147483648,d:2.14748e+09,d:3e+09]";
    // -0 arrives as a double, so its sign survives, while 0 is an int.
    QTest::newRow("negative zero is a double") << "CppCallback(-0, 0)"
                                               << "[d:-0,i:0]";
    QTest::newRow("non-finite numbers are doubles") << "CppCallback(NaN, Infinity, -Infinity)"
                                                    << "[d:nan,d:inf,d:-inf]";
    // 10 / 2 yields an integral 5 and arrives as an int; 0.1 + 0.2 stays a double and dumps as 0.3
    // at six significant digits.
    QTest::newRow("integral double from arithmetic") << "CppCallback(10 / 2, 0.1 + 0.2)"
                                                     << "[i:5,d:0.3]";
    QTest::newRow("strings keep their text")
        << QString::fromUtf8("CppCallback('a\"b', '白板', '')") << QString::fromUtf8("[s:\"a\"b\",s:\"白板\",s:\"\"]");
    // Symbol and BigInt arguments become null, and the string after them still arrives.
    QTest::newRow("symbol and bigint become null") << "CppCallback(Symbol('s'), 10n, 'x')"
                                                   << "[null,null,s:\"x\"]";
    // A Date is not converted; it arrives as null.
    QTest::newRow("date is unsupported") << "CppCallback(new Date(0))"
                                         << "[null]";
    QTest::newRow("function is an object") << "CppCallback(function f() {}, 1)"
                                           << "[{},i:1]";
    QTest::newRow("unsupported member stays as null") << "CppCallback({a: 1, b: 2, c: Symbol()})"
                                                      << "[{a:i:1,b:i:2,c:null}]";
    QTest::newRow("unsupported array element keeps its index") << "CppCallback([1, Symbol(), 2])"
                                                               << "[[i:1,null,i:2]]";
    QTest::newRow("nested structures") << "CppCallback('result', 'GetBoardList', ['b1', 7, {x: [true]}])"
                                       << "[s:\"result\",s:\"GetBoardList\",[s:\"b1\",i:7,{x:[b:true]}]]";
    // The page nulls JSON.stringify and Array.isArray first, and the test still expects [1] to
    // convert normally.
    QTest::newRow("page cannot spoil the bridge") << "JSON.stringify = null; Array.isArray = null; CppCallback([1])"
                                                  << "[[i:1]]";
}

void RenderBridgeTest::callArrivesWithConvertedArguments()
{
    QFETCH(QString, call);
    QFETCH(QString, expected);
    const enginetest::Message m = CallAndWait(call);
    QCOMPARE(QString::fromStdString(m.name), QStringLiteral("CppCallback"));
    QCOMPARE(QString::fromStdString(m.dump), expected);
}

// An unsupported call writes two log lines: a "value:" line and an "error:" line holding the
// conversion's own text with _error_ markers. For this first call the value line is expected to be
// empty after the colon.
void RenderBridgeTest::unsupportedArgumentWritesBothErrorLines()
{
    const int before = ReadLog().size();
    enginetest::Message m = CallAndWait(QStringLiteral("CppCallback('callback', undefined, 1)"));
    QCOMPARE(QString::fromStdString(m.dump), QStringLiteral("[s:\"callback\",null,i:1]"));
    QString log = ReadLog().mid(before);
    QVERIFY2(log.contains(QStringLiteral("Received unsupported javascript type value:\n")), qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("Received unsupported javascript type error:_error_\n")), qPrintable(log));

    // Marks the log size again so the second call's lines are checked apart from the first call's.
    const int middle = ReadLog().size();
    m = CallAndWait(QStringLiteral("CppCallback({a: 1, b: 2, c: Symbol(), s: 'q\"t'})"));
    QCOMPARE(QString::fromStdString(m.dump), QStringLiteral("[{a:i:1,b:i:2,c:null,s:s:\"q\"t\"}]"));
    log = ReadLog().mid(middle);
    // JSON.stringify's backslash is doubled in the log, so it cannot pass for an escape.
    QVERIFY2(log.contains(
                 QStringLiteral("Received unsupported javascript type value:{\"a\":1,\"b\":2,\"s\":\"q\\\\\"t\"}\n")),
             qPrintable(log));
    // The error line keeps the unsupported member as _error_ and the quote inside the string raw,
    // unlike the value line above.
    QVERIFY2(log.contains(QStringLiteral(
                 "Received unsupported javascript type error:{\"a\":1,\"b\":2,\"c\":_error_,\"s\":\"q\"t\"}\n")),
             qPrintable(log));
    // A supported call writes nothing.
    const int after = ReadLog().size();
    // The call's own message is not inspected; only the absence of new log lines matters.
    CallAndWait(QStringLiteral("CppCallback('fine', [1, 2.5])"));
    QVERIFY(!ReadLog().mid(after).contains(QStringLiteral("unsupported")));
}

// o.self points back at o. The message still arrives with two arguments, the cycle is cut to null
// at "self", and since JSON.stringify throws on a cycle only the error line is written.
void RenderBridgeTest::cyclicObjectCountsAsUnsupported()
{
    const int before = ReadLog().size();
    const enginetest::Message m = CallAndWait(QStringLiteral("var o = {n: 1}; o.self = o; CppCallback('cyclic', o)"));
    QCOMPARE(QString::fromStdString(m.name), QStringLiteral("CppCallback"));
    QCOMPARE(m.args->GetSize(), size_t(2));
    QCOMPARE(m.args->GetType(1), engine::VTYPE_DICTIONARY);
    QCOMPARE(m.args->GetDictionary(1)->GetType("self"), engine::VTYPE_NULL);
    const QString log = ReadLog().mid(before);
    // JSON.stringify threw on the cycle: only the second line.
    QVERIFY(!log.contains(QStringLiteral("type value:")));
    QVERIFY2(log.contains(QStringLiteral("Received unsupported javascript type error:{\"n\":1,\"self\":_error_}")),
             qPrintable(log));

    // 200 levels of nested arrays must still arrive as a single list argument; the contents are
    // not checked.
    const enginetest::Message deep =
        CallAndWait(QStringLiteral("var a = 1; for (var i = 0; i < 200; i++) a = [a]; CppCallback(a)"));
    QCOMPARE(deep.args->GetSize(), size_t(1));
    QCOMPARE(deep.args->GetType(0), engine::VTYPE_LIST);
}

// The head script calls CppCallback while the page is still loading, possibly before the channel
// to the browser exists. Both calls must arrive, in the order they were made.
void RenderBridgeTest::callsBeforeTheChannelIsReadyAreKept()
{
    client_->TakeMessages();
    const QString url = WritePage(QStringLiteral("early.html"),
                                  QStringLiteral("<html><head><script>CppCallback('early', 1); CppCallback('early', 2);"
                                                 "</script></head><body></body></html>"));
    LoadAndWait(url);
    QTRY_VERIFY_WITH_TIMEOUT(client_->MessageCount() >= 2, testsupport::kWaitLimitMs);
    const std::vector<enginetest::Message> m = client_->TakeMessages();
    // Index 0 and index 1 must hold the first and second calls, so order is checked as well as
    // arrival.
    QCOMPARE(QString::fromStdString(m[0].dump), QStringLiteral("[s:\"early\",i:1]"));
    QCOMPARE(QString::fromStdString(m[1].dump), QStringLiteral("[s:\"early\",i:2]"));
}

// One frame is a separate file, one a srcdoc frame, and the main page calls too. Arrival order
// between frames is not fixed, so the dumps are sorted before comparison. The file frame reports
// its own name through location.pathname.
void RenderBridgeTest::subFramesGetTheFunction()
{
    WritePage(QStringLiteral("sub.html"),
              QStringLiteral("<html><body><script>CppCallback('sub', location.pathname.split('/').pop());"
                             "</script></body></html>"));
    const QString url = WritePage(QStringLiteral("frames.html"),
                                  QStringLiteral("<html><body><iframe src=\"sub.html\"></iframe>"
                                                 "<iframe srcdoc=\"<script>CppCallback('srcdoc')</script>\"></iframe>"
                                                 "<script>CppCallback('main')</script></body></html>"));
    client_->TakeMessages();
    LoadAndWait(url);
    QTRY_VERIFY_WITH_TIMEOUT(client_->MessageCount() >= 3, testsupport::kWaitLimitMs);
    QStringList dumps;
    for (const auto& m : client_->TakeMessages())
        dumps << QString::fromStdString(m.dump);
    dumps.sort();
    QCOMPARE(dumps, QStringList({"[s:\"main\"]", "[s:\"srcdoc\"]", "[s:\"sub\",s:\"sub.html\"]"}));
}

void RenderBridgeTest::everyNavigationGetsANewContext()
{
    const QString first = WritePage(QStringLiteral("nav1.html"), QStringLiteral("<html><body>1</body></html>"));
    const QString second = WritePage(QStringLiteral("nav2.html"), QStringLiteral("<html><body>2</body></html>"));
    // Visits first, second, then first again, so a return to an earlier page also needs a working
    // CppCallback. Each page answers with its body text: "1" or "2".
    for (const QString& url : {first, second, first}) {
        LoadAndWait(url);
        const enginetest::Message m = CallAndWait(QStringLiteral("CppCallback(document.body.textContent)"));
        QVERIFY(!m.dump.empty());
        QCOMPARE(QString::fromStdString(m.dump),
                 url == first ? QStringLiteral("[s:\"1\"]") : QStringLiteral("[s:\"2\"]"));
    }
    // Same-document navigation keeps the function.
    const enginetest::Message m = CallAndWait(QStringLiteral("location.hash = '#x'; CppCallback('hash')"));
    QCOMPARE(QString::fromStdString(m.dump), QStringLiteral("[s:\"hash\"]"));
}

void RenderBridgeTest::scriptsRunInOrderAndIndependently_data()
{
    QTest::addColumn<QString>("head");
    // Rows in this order: a browser that once found eval refused keeps running
    // its scripts without it.
    QTest::newRow("page allows eval") << QString();
    // script-src 'self' without 'unsafe-eval' makes this page refuse eval.
    QTest::newRow("page refuses eval") << QStringLiteral(
        "<meta http-equiv=\"Content-Security-Policy\" content=\"script-src 'self'\">");
}

void RenderBridgeTest::scriptsRunInOrderAndIndependently()
{
    QFETCH(QString, head);
    // The file name depends on the row, giving order-0.html or order-1.html, so the second row
    // loads a page of its own.
    LoadAndWait(WritePage(QStringLiteral("order-%1.html").arg(head.isEmpty() ? 0 : 1),
                          QStringLiteral("<html><head>%1</head><body>order</body></html>").arg(head)));
    client_->TakeMessages();
    engine::CefRefPtr<engine::CefFrame> frame = client_->Browser()->GetMainFrame();
    const int kScripts = 3000;
    // Between the 3000 numbered scripts it injects two scripts that do not parse, one that throws,
    // one ending in a comment, and the same let/const declarations twice. However each of those
    // ends, every numbered call must still arrive.
    for (int i = 0; i < kScripts; ++i) {
        if (i == 100)
            frame->ExecuteJavaScript("CppCallback('seq', ", "test://broken", 0);  // does not parse
        if (i == 150)
            frame->ExecuteJavaScript("CppCallback('seq', ", "test://seq", 0);  // nor this, among its peers
        if (i == 200)
            frame->ExecuteJavaScript("throw new Error('x');", "test://seq", 0);
        if (i == 250)
            frame->ExecuteJavaScript("// ends in a comment", "test://seq", 0);
        if (i == 300)
            frame->ExecuteJavaScript("let scoped = 1; const k = 2;", "test://let", 0);
        if (i == 301)
            frame->ExecuteJavaScript("let scoped = 1; const k = 2;", "test://let", 0);
        // Runs just before numbered script 400, so its message must arrive when exactly 400 seq
        // messages have been counted. A strict function called without a receiver sees this as
        // undefined, so the argument is true.
        if (i == 400)
            frame->ExecuteJavaScript(
                "'use strict'; CppCallback('strict', (function () { return this === undefined; })());", "test://seq",
                0);
        frame->ExecuteJavaScript("CppCallback('seq', " + std::to_string(i) + ", new Error().stack);", "test://seq", 0);
    }
    // Equal calls are each a call of their own.
    for (int i = 0; i < 3; ++i)
        frame->ExecuteJavaScript("CppCallback('same');", "test://same", 0);
    // Scripts from another thread keep their own order too.
    std::thread other([frame]() {
        for (int i = 0; i < 500; ++i)
            frame->ExecuteJavaScript("CppCallback('other', " + std::to_string(i) + ");", "", 0);
    });
    // Joined before waiting, so all scripts are queued when the count starts.
    other.join();
    // 3000 seq + 1 strict + 3 same + 500 other = 3504 messages expected, with up to 60 s allowed.
    QTRY_VERIFY_WITH_TIMEOUT(client_->MessageCount() >= size_t(kScripts + 504), 60000);
    int seq = 0, oth = 0, strict = 0, same = 0;
    for (const auto& m : client_->TakeMessages()) {
        const std::string tag = m.args->GetString(0).ToString();
        if (tag == "seq") {
            // Numbers must come 0, 1, 2, ... with no gap, so no stray script dropped or reordered
            // a later one.
            QCOMPARE(m.args->GetInt(1), seq++);
            // Each script keeps its own name in the page's stack traces.
            QVERIFY2(m.args->GetString(2).ToString().find("test://seq") != std::string::npos,
                     m.args->GetString(2).ToString().c_str());
        } else if (tag == "other") {
            QCOMPARE(m.args->GetInt(1), oth++);
        } else if (tag == "strict") {
            QVERIFY(m.args->GetBool(1));
            QCOMPARE(seq, 400);
            ++strict;
        } else if (tag == "same") {
            ++same;
        }
    }
    QCOMPARE(seq, kScripts);
    QCOMPARE(oth, 500);
    QCOMPARE(strict, 1);
    QCOMPARE(same, 3);
}

void RenderBridgeTest::floodsBothWaysKeepFlowing()
{
    // The page answers every script with a large text while scripts keep coming
    // from the engine's UI thread (which also reads the answers) and from this
    // thread: neither side may end up waiting for the other.
    LoadAndWait(WritePage(QStringLiteral("flood.html"), QStringLiteral("<html><body>flood</body></html>")));
    client_->TakeMessages();
    engine::CefRefPtr<engine::CefFrame> frame = client_->Browser()->GetMainFrame();
    const int kEach = 1500;
    // Every call carries 32768 characters of 'x', so each message is large.
    auto script = [](const char* tag, int i) {
        return "CppCallback('" + std::string(tag) + "', " + std::to_string(i) + ", 'x'.repeat(32768));";
    };
    // One batch is queued as a task on the engine's UI thread, which also delivers the answers;
    // CefPostTask returns false if the task could not be posted.
    QVERIFY(engine::CefPostTask(engine::TID_UI, [frame, script]() {
        for (int i = 0; i < kEach; ++i)
            frame->ExecuteJavaScript(script("ui", i), "test://flood", 0);
    }));
    // The second batch runs on this thread at the same time as the UI batch.
    for (int i = 0; i < kEach; ++i)
        frame->ExecuteJavaScript(script("main", i), "test://flood", 0);
    // 2 × 1500 = 3000 messages, with up to 120 s allowed.
    QTRY_VERIFY_WITH_TIMEOUT(client_->MessageCount() >= size_t(2 * kEach), 120000);
    int ui = 0, main = 0;
    for (const auto& m : client_->TakeMessages()) {
        const std::string tag = m.args->GetString(0).ToString();
        // Every payload must arrive whole, 32768 characters long.
        QCOMPARE(m.args->GetString(2).ToString().size(), size_t(32768));
        // Within each source, numbers must arrive in order from 0.
        if (tag == "ui")
            QCOMPARE(m.args->GetInt(1), ui++);
        else if (tag == "main")
            QCOMPARE(m.args->GetInt(1), main++);
    }
    QCOMPARE(ui, kEach);
    QCOMPARE(main, kEach);
}

void RenderBridgeTest::aClosedBrowserLeavesTheOthersWorking()
{
    // Every browser lives in the one render process: a second page that comes
    // and goes (a second controller, a popup) must leave the first page's
    // CppCallback and its error lines working.
    engine::CefRefPtr<EngineTestClient> other = new EngineTestClient();
    // The second browser gets its own client and page, and the test waits for its first load to
    // end.
    const QString url = WritePage(QStringLiteral("other.html"), QStringLiteral("<html><body>other</body></html>"));
    engine::CefWindowInfo info;
    info.SetAsWindowless(0);
    QVERIFY(engine::CefBrowserHost::CreateBrowser(info, other.get(), url.toStdString(), engine::CefBrowserSettings(),
                                                  nullptr, nullptr));
    QTRY_VERIFY_WITH_TIMEOUT(other->Browser() != nullptr, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(other->Locked([&] { return !other->load_ends_.empty(); }), 30000);
    other->Browser()->GetMainFrame()->ExecuteJavaScript("CppCallback('other', 1)", "test://call", 0);
    QTRY_VERIFY_WITH_TIMEOUT(other->MessageCount() > 0, testsupport::kWaitLimitMs);
    QCOMPARE(QString::fromStdString(other->TakeMessages().front().dump), QStringLiteral("[s:\"other\",i:1]"));
    // The call from the second browser reaches only its own client; the shared client stays empty.
    QCOMPARE(client_->MessageCount(), size_t(0));

    // Closes the second browser by force and waits until it is released before checking the first
    // page again.
    other->Browser()->GetHost()->CloseBrowser(true);
    QTRY_VERIFY_WITH_TIMEOUT(other->Browser() == nullptr, testsupport::kWaitLimitMs);

    const enginetest::Message m = CallAndWait(QStringLiteral("CppCallback('first', 2)"));
    QCOMPARE(QString::fromStdString(m.dump), QStringLiteral("[s:\"first\",i:2]"));
    const int before = ReadLog().size();
    // Repeats an unsupported call so the test can show that the log lines still work after the
    // other browser has closed.
    const enginetest::Message odd = CallAndWait(QStringLiteral("CppCallback({a: 1, c: Symbol()})"));
    QCOMPARE(QString::fromStdString(odd.dump), QStringLiteral("[{a:i:1,c:null}]"));
    const QString log = ReadLog().mid(before);
    QVERIFY2(log.contains(QStringLiteral("Received unsupported javascript type value:{\"a\":1}\n")), qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("Received unsupported javascript type error:{\"a\":1,\"c\":_error_}\n")),
             qPrintable(log));
}

void RenderBridgeTest::pageTextsInErrorLinesCannotStartALine()
{
    const int before = ReadLog().size();
    // The C++ text \\n puts \n into the JavaScript source, so the page string holds a real line
    // break.
    CallAndWait(QStringLiteral("CppCallback(['a\\nb', Symbol()])"));
    const QString log = ReadLog().mid(before);
    // JSON.stringify escapes the line break itself; the conversion's own text
    // holds it raw and is escaped for the log.
    QVERIFY2(log.contains(QStringLiteral("Received unsupported javascript type error:[\"a\\nb\",_error_]\n")),
             qPrintable(log));
}

// Tags go through ExecuteJavaScriptTagged, and the client records the tag with each message.
void RenderBridgeTest::callsCarryTheTagOfTheScriptThatRan()
{
    client_->TakeMessages();
    engine::CefRefPtr<engine::CefFrame> frame = client_->Browser()->GetMainFrame();
    // A call made while a tagged script runs carries its tag; a call made later
    // from a timer that script set, or by an untagged script, carries none.
    frame->ExecuteJavaScriptTagged("CppCallback('now'); setTimeout(function () { CppCallback('timer'); }, 50);",
                                   "test://tagged", 0, 7);
    // 4000000000 lies above the int32 range; it must come through unchanged as an unsigned 32-bit
    // tag.
    frame->ExecuteJavaScriptTagged("CppCallback('second')", "test://tagged", 0, 4000000000u);
    frame->ExecuteJavaScript("CppCallback('untagged')", "test://call", 0);
    // Four messages: now, second, untagged and the later timer call.
    QTRY_VERIFY_WITH_TIMEOUT(client_->MessageCount() >= 4, testsupport::kWaitLimitMs);
    std::map<std::string, uint32_t> tags;
    for (const enginetest::Message& m : client_->TakeMessages())
        tags[m.dump] = m.script_tag;
    QCOMPARE(tags.at("[s:\"now\"]"), 7u);
    QCOMPARE(tags.at("[s:\"second\"]"), 4000000000u);
    QCOMPARE(tags.at("[s:\"untagged\"]"), 0u);
    QCOMPARE(tags.at("[s:\"timer\"]"), 0u);
}

QTEST_MAIN(RenderBridgeTest)
#include "tst_render_bridge.moc"
