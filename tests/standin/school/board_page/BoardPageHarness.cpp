/*
 * Loads the board page in an isolated WebEngine profile and drives it from the test's thread. Each
 * script runs through run(), which waits on a nested event loop. When the recorder is on, it is
 * injected before any page script, so every CppCallback call lands in window.__recordedCalls.
 * recorded(), findResult() and the polling loops in waitForRecorded, getter and experimental read
 * that array back through evaluate(). Every wait is capped by a single-shot timer. A time-out
 * never reports an error: it shows up as false, an empty object, null or undefined.
 */
#include "BoardPageHarness.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

namespace {

// This script is injected at document creation in every frame. It sets CppCallback to a recorder
// that appends each call's time, per-argument kinds and arguments to window.__recordedCalls. A
// number counts as int only when it is integral, in int32 range and not -0: 3 is int, while 3.5,
// -0 and 2147483648 are double. Undefined arguments are stored as null, but their kind stays
// "undefined", so the two remain distinguishable.
const char kRecorderScript[] = R"JS(
(function () {
  function kind(v) {
    if (v === null) return 'null';
    if (v === undefined) return 'undefined';
    if (typeof v === 'number') {
      return Number.isInteger(v) && v >= -2147483648 && v <= 2147483647 && !Object.is(v, -0)
        ? 'int' : 'double';
    }
    if (typeof v === 'boolean') return 'bool';
    if (typeof v === 'string') return 'string';
    if (Array.isArray(v)) return 'list';
    if (typeof v === 'object') return 'dict';
    return 'other';
  }
  window.__recordedCalls = [];
  window.CppCallback = function () {
    var args = Array.prototype.slice.call(arguments);
    window.__recordedCalls.push({
      t: performance.now(),
      types: args.map(kind),
      args: args.map(function (a) { return a === undefined ? null : a; })
    });
  };
})();
)JS";

}  // namespace

// Keeps every console message of the page as "level: message (source:line)" for uncaughtErrors and
// consoleLines.
class ConsoleRecordingPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

    QStringList lines;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source) override
    {
        // The level enum's values are used directly as indices, so info, warning and error map in
        // that order.
        const char* names[] = {"info", "warning", "error"};
        lines << QStringLiteral("%1: %2 (%3:%4)").arg(QLatin1String(names[level]), message, source).arg(line);
    }
};

BoardPageHarness::BoardPageHarness(bool withRecorder, QObject* parent, bool lockedRecorder)
    : QObject(parent),
      withRecorder_(withRecorder)
{
    // A profile made without a storage name is off-the-record, so each harness starts without
    // stored page data.
    profile_ = new QWebEngineProfile(this);
    page_ = new ConsoleRecordingPage(profile_, this);
    if (withRecorder_) {
        QWebEngineScript recorder;
        recorder.setName(QStringLiteral("recorder"));
        recorder.setInjectionPoint(QWebEngineScript::DocumentCreation);
        recorder.setWorldId(QWebEngineScript::MainWorld);
        recorder.setRunsOnSubFrames(true);
        QString code = QString::fromLatin1(kRecorderScript);
        // The locked form redefines CppCallback as read-only and non-configurable after the
        // recorder has set it, so page scripts cannot replace it later.
        if (lockedRecorder) {
            code += QStringLiteral("Object.defineProperty(window, 'CppCallback', {value: window.CppCallback,"
                                   " writable: false, configurable: false});");
        }
        recorder.setSourceCode(code);
        page_->scripts().insert(recorder);
    }
}

BoardPageHarness::~BoardPageHarness()
{
    // The view has no parent and is deleted first. The page goes next, before the profile, which
    // is a child of this and is deleted afterwards by QObject.
    delete view_;
    delete page_;
}

QUrl BoardPageHarness::pageUrl()
{
    return QUrl(QStringLiteral("qrc:/school/pages/board/Slatrix_Win_Linux.html"));
}

bool BoardPageHarness::load(bool withView, int width, int height)
{
    // The view is created only once. Later loads reuse it and ignore the width and height they
    // pass.
    if (withView && !view_) {
        view_ = new QWebEngineView;
        view_->setPage(page_);
        view_->resize(width, height);
        view_->show();
    }
    return loadUrl(pageUrl());
}

bool BoardPageHarness::loadUrl(const QUrl& url)
{
    bool ok = false;
    QEventLoop loop;
    // This 20-second timer ends the wait if loadFinished never comes; ok then stays false.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    auto conn = QObject::connect(page_, &QWebEnginePage::loadFinished, &loop, [&](bool success) {
        ok = success;
        loop.quit();
    });
    page_->load(url);
    loop.exec();
    // Disconnecting stops a late loadFinished from writing through references to this function's
    // locals after it returns.
    QObject::disconnect(conn);
    return ok;
}

QWebEnginePage* BoardPageHarness::page() const
{
    return page_;
}

QWebEngineView* BoardPageHarness::view() const
{
    return view_;
}

void BoardPageHarness::run(const QString& script, const QString& scriptUrl)
{
    QString code = script;
    if (!scriptUrl.isEmpty())
        code += QStringLiteral("\n//# sourceURL=") + scriptUrl;
    QEventLoop loop;
    // The wait lasts at most 5 s. On time-out the method returns as if the script had run.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    page_->runJavaScript(code, [&loop](const QVariant&) { loop.quit(); });
    loop.exec();
}

QJsonValue BoardPageHarness::evaluate(const QString& expression)
{
    QString text;
    QEventLoop loop;
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    // Wrapping the value in a one-element array lets JSON.stringify take any value. Undefined
    // becomes [null], so it reads as null. If no answer comes in 5 s, or the text is not a JSON
    // array, the result is Undefined.
    const QString code = QStringLiteral("JSON.stringify([(function () { return (%1); })()])").arg(expression);
    page_->runJavaScript(code, [&](const QVariant& v) {
        text = v.toString();
        loop.quit();
    });
    loop.exec();
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    return doc.isArray() ? doc.array().at(0) : QJsonValue(QJsonValue::Undefined);
}

QJsonObject BoardPageHarness::defaultInit()
{
    // The members Init writes for a default SlatrixInitParam, in the JSON
    // writer's (sorted) order.
    return QJsonDocument::fromJson(R"J({
        "boardMode": 1, "brushColor": "rgba(255, 0, 0, 1.000000)", "brushThin": 100,
        "classId": 1001, "contentFitMode": 0, "dataSyncEnable": true, "drawEnable": true,
        "globalBackgroundColor": "rgba(255, 255, 255, 1.000000)", "id": "board",
        "nativeVersion": "2.2.1.28", "platform": "Windows", "preloadDepth": 5,
        "progressEnable": false, "ratio": "16:9", "sdkAppId": 1400000001,
        "smoothLevel": 0.1, "textColor": "rgba(0, 0, 0, 1.000000)",
        "textFamily": "sans-serif,serif,monospace", "textSize": 320, "textStyle": 0,
        "toolType": 0, "userId": "student_7", "userSig": "sig-secret-value"
    })J")
        .object();
}

void BoardPageHarness::initBoard(const QJsonObject& init)
{
    const QJsonObject obj = init.isEmpty() ? defaultInit() : init;
    // The init object is passed as compact JSON straight into the script as an object literal.
    run(QStringLiteral("initBoard(") + QString::fromUtf8(QJsonDocument(obj).toJson(QJsonDocument::Compact)) +
            QStringLiteral(");"),
        QStringLiteral("board://init"));
}

QJsonArray BoardPageHarness::recorded()
{
    // The || [] keeps these calls working on pages without the recorder. A timed-out evaluate
    // gives Undefined, whose toArray is empty and whose toInt is 0.
    return evaluate(QStringLiteral("window.__recordedCalls || []")).toArray();
}

int BoardPageHarness::recordedCount()
{
    return evaluate(QStringLiteral("(window.__recordedCalls || []).length")).toInt();
}

void BoardPageHarness::clearRecorded()
{
    run(QStringLiteral("if (window.__recordedCalls) window.__recordedCalls.length = 0;"));
}

bool BoardPageHarness::waitForRecorded(int count, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // This polls every 10 ms, spinning the event loop so the page can run. Each poll waits
    // separately for its own evaluate answer.
    while (timer.elapsed() < timeoutMs) {
        if (recordedCount() >= count)
            return true;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return recordedCount() >= count;
}

QJsonObject BoardPageHarness::findResult(const QString& method, int fromIndex)
{
    const QJsonArray calls = recorded();
    // The scan starts at fromIndex, so results recorded before the caller's script are skipped;
    // the first match wins.
    for (int i = fromIndex; i < calls.size(); ++i) {
        const QJsonArray args = calls.at(i).toObject().value(QStringLiteral("args")).toArray();
        if (args.size() >= 2 && args.at(0).toString() == QLatin1String("result") && args.at(1).toString() == method)
            return calls.at(i).toObject();
    }
    return QJsonObject();
}

QJsonObject BoardPageHarness::getter(const QString& call, const QString& method, bool layout, int timeoutMs)
{
    // from is the count taken before the script runs. Only results recorded after that point can
    // match.
    const int from = recordedCount();
    const QString script =
        layout
            ? QStringLiteral("\n\tvar ret = this.board.%1;\n\tCppCallback('result', '%2', ret);\n\t").arg(call, method)
            : QStringLiteral("var ret = this.board.%1;CppCallback('result', '%2', ret);").arg(call, method);
    const QString name = call.left(call.indexOf(QLatin1Char('(')));
    run(script, QStringLiteral("board://") + name);
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        const QJsonObject found = findResult(method, from);
        if (!found.isEmpty() || timer.elapsed() >= timeoutMs)
            return found;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

QJsonValue BoardPageHarness::experimental(const QString& expression, int timeoutMs)
{
    const int from = recordedCount();
    run(QStringLiteral("var ret = this.board.") + expression +
            QStringLiteral(";CppCallback('result', 'CallExperimentalAPI', ret);"),
        QStringLiteral("board://callExperimentalAPI"));
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        const QJsonObject found = findResult(QStringLiteral("CallExperimentalAPI"), from);
        if (!found.isEmpty())
            return found.value(QStringLiteral("args")).toArray().at(2);
        if (timer.elapsed() >= timeoutMs)
            return QJsonValue(QJsonValue::Null);
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

QStringList BoardPageHarness::uncaughtErrors() const
{
    QStringList out;
    for (const QString& line : page_->lines) {
        // Lines are matched by substring, so any console level carrying these words counts.
        if (line.contains(QLatin1String("Uncaught")) || line.contains(QLatin1String("Content Security Policy")))
            out << line;
    }
    return out;
}

QStringList BoardPageHarness::consoleLines() const
{
    return page_->lines;
}

QString BoardPageHarness::textLiteral(const QString& text)
{
    QString out = text;
    // Backslashes are escaped first, so the backslashes added for the quote, CR and LF are not
    // doubled again. For example, it's becomes 'it\'s'.
    out.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    out.replace(QLatin1String("'"), QLatin1String("\\'"));
    out.replace(QLatin1String("\r"), QLatin1String("\\r"));
    out.replace(QLatin1String("\n"), QLatin1String("\\n"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}
