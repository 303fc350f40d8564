#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;
class ConsoleRecordingPage;

// Loads the board page in Qt WebEngine for a test and drives it the way the
// whiteboard library does: scripts run in the main frame under a script URL
// ("board://name", given to the engine as the script's source URL), getters in
// the library's "var ret = ...; CppCallback('result', ...)" form.
//
// With a recorder, a CppCallback defined at document creation records every
// call as {t: ms since page start, types: [kind per argument], args: [...]}
// where the kinds tell apart what the render bridge tells apart: "int" (int32),
// "double", "bool", "string", "null", "undefined", "list", "dict", "other".
// Everything runs on the test's thread; every wait is bounded.
class BoardPageHarness : public QObject {
public:
    // lockedRecorder: the recorder is a non-configurable, read-only global, as
    // an engine bridge might define it.
    explicit BoardPageHarness(bool withRecorder = true, QObject* parent = nullptr, bool lockedRecorder = false);
    ~BoardPageHarness() override;

    static QUrl pageUrl();

    // Loads the page (in a shown view of the given size when withView is set);
    // true when the load succeeded within the time limit.
    bool load(bool withView = false, int width = 960, int height = 540);
    bool loadUrl(const QUrl& url);

    QWebEnginePage* page() const;
    QWebEngineView* view() const;

    // Runs a script under the given script URL and waits until it has run.
    void run(const QString& script, const QString& scriptUrl = QString());
    // The JSON value of a page expression (undefined reads as null).
    QJsonValue evaluate(const QString& expression);

    // initBoard with the given init object (the library's default init
    // values when empty), under "board://init".
    void initBoard(const QJsonObject& init = QJsonObject());
    static QJsonObject defaultInit();

    QJsonArray recorded();
    int recordedCount();
    void clearRecorded();
    // Waits until at least count calls are recorded; false on time-out.
    bool waitForRecorded(int count, int timeoutMs = 3000);

    // Runs a getter in the library's form; returns the recorded
    // "result" call for the method, or an empty object when none came
    // within timeoutMs.
    QJsonObject getter(const QString& call, const QString& method, bool layout, int timeoutMs = 2000);
    // CallExperimentalAPI with the expression; returns the answered value
    // (null when no answer came).
    QJsonValue experimental(const QString& expression, int timeoutMs = 2000);

    // "Uncaught" console errors and content-policy refusals the page reported so far.
    QStringList uncaughtErrors() const;
    QStringList consoleLines() const;

    // The library's text literal of a host text: single quotes with backslash,
    // quote, CR and LF escaped.
    static QString textLiteral(const QString& text);

private:
    QJsonObject findResult(const QString& method, int fromIndex);

    QWebEngineProfile* profile_ = nullptr;
    ConsoleRecordingPage* page_ = nullptr;
    QWebEngineView* view_ = nullptr;
    bool withRecorder_;
};
