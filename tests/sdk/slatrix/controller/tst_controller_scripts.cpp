// The controller's JavaScript channel against a recording browser: the exact
// script and script URL of every command and getter, the conversion of every
// getter's answer, waits and time-outs, the no-browser values, the init JSON,
// and the browser handlers.

#include "FakeBrowser.h"
#include "../channel/RecordingCallback.h"
#include "StderrCapture.h"

#include "SlatrixControllerImpl.h"
#include "SlatrixModule.h"
#include "SlatrixNotifyWindow.h"

#include <QElapsedTimer>
#include <QJSEngine>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <atomic>
#include <ctime>
#include <functional>
#include <thread>

namespace {

using testsupport::StderrCapture;

using Call = std::function<void(SlatrixController*)>;

struct CommandCase {
    const char* name;
    Call call;
    const char* script;
    const char* url;
};

const std::vector<CommandCase>& CommandCases()
{
    // Built once on first use and returned by reference, so a _data row index and the test body
    // reach the same entry. The calls pass edge values: a quote, carriage returns and line feeds,
    // a null pointer, an unsigned number past INT32_MAX and a negative enum cast. Each expected
    // script shows how the controller writes them into JavaScript. For example, the line breaks in
    // the AddSyncData text are removed and the quote in b'1 becomes \'.
    static const std::vector<CommandCase> cases = {
        {"AddSyncData", [](SlatrixController* c) { c->AddSyncData("{\"a\":\r\n1}\n"); },
         "this.board.addSyncData('{\"a\":1}');", "board://addSyncData"},
        {"SetDataSyncEnable", [](SlatrixController* c) { c->SetDataSyncEnable(false); },
         "this.board.setDataSyncEnable(false);", "board://setDataSyncEnable"},
        {"Reset", [](SlatrixController* c) { c->Reset(); }, "this.board.reset();", "board://reset"},
        {"SetDrawEnable", [](SlatrixController* c) { c->SetDrawEnable(true); }, "this.board.setDrawEnable(true);",
         "board://setDrawEnable"},
        {"SetGlobalBackgroundColor",
         [](SlatrixController* c) {
             // Alpha 128 is written as 128/255 with six decimals, 0.501961, while the red, green
             // and blue channels stay integers inside rgba().
             c->SetGlobalBackgroundColor({0, 0, 0, 128});
         },
         "this.board.setGlobalBackgroundColor('rgba(0, 0, 0, 0.501961)');", "board://setGlobalBackgroundColor"},
        {"SetBackgroundColor",
         [](SlatrixController* c) {
             // Alpha 0 still gets six decimals, 0.000000, and the other channels pass through
             // unchanged.
             c->SetBackgroundColor({1, 2, 3, 0});
         },
         "this.board.setBackgroundColor('rgba(1, 2, 3, 0.000000)');", "board://setBackgroundColor"},
        {"SetToolType", [](SlatrixController* c) { c->SetToolType(static_cast<SlatrixToolType>(4)); },
         "this.board.setToolType(4);", "board://setToolType"},
        {"SetToolType negative", [](SlatrixController* c) { c->SetToolType(static_cast<SlatrixToolType>(-2)); },
         "this.board.setToolType(-2);", "board://setToolType"},
        {"SetBrushColor",
         [](SlatrixController* c) {
             // Full alpha 255 comes out as 1.000000.
             c->SetBrushColor({255, 0, 0, 255});
         },
         "this.board.setBrushColor('rgba(255, 0, 0, 1.000000)');", "board://setBrushColor"},
        {"SetBrushThin", [](SlatrixController* c) { c->SetBrushThin(30); }, "this.board.setBrushThin(30);",
         "board://setBrushThin"},
        {"SetTextColor",
         [](SlatrixController* c) {
             // The text color uses the same rgba() form as the brush and background colors.
             c->SetTextColor({0, 0, 0, 255});
         },
         "this.board.setTextColor('rgba(0, 0, 0, 1.000000)');", "board://setTextColor"},
        {"SetTextSize", [](SlatrixController* c) { c->SetTextSize(4000000000u); },
         "this.board.setTextSize(4000000000);", "board://setTextSize"},
        {"SetTextStyle", [](SlatrixController* c) { c->SetTextStyle(static_cast<SlatrixTextStyle>(3)); },
         "this.board.setTextStyle(3);", "board://setTextStyle"},
        {"SetTextFamily", [](SlatrixController* c) { c->SetTextFamily("serif"); }, "this.board.setTextFamily('serif');",
         "board://setTextFamily"},
        {"SetTextFamily null", [](SlatrixController* c) { c->SetTextFamily(nullptr); }, "this.board.setTextFamily('');",
         "board://setTextFamily"},
        {"Clear", [](SlatrixController* c) { c->Clear(true); }, "this.board.clear(true);", "board://clear"},
        {"SetBackgroundH5", [](SlatrixController* c) { c->SetBackgroundH5("http://h5/x"); },
         "this.board.setBackgroundH5('http://h5/x');", "board://setBackgroundH5"},
        {"Undo", [](SlatrixController* c) { c->Undo(); }, "this.board.undo();", "board://undo"},
        {"Redo", [](SlatrixController* c) { c->Redo(); }, "this.board.redo();", "board://redo"},
        {"DeleteBoard", [](SlatrixController* c) { c->DeleteBoard("b'1"); }, "this.board.deleteBoard('b\\'1');",
         "board://deleteBoard"},
        {"PrevStep", [](SlatrixController* c) { c->PrevStep(); }, "this.board.prevStep();", "board://prevStep"},
        {"NextStep", [](SlatrixController* c) { c->NextStep(); }, "this.board.nextStep();", "board://nextStep"},
        {"PrevBoard", [](SlatrixController* c) { c->PrevBoard(false); }, "this.board.prevBoard(false);",
         "board://prevBoard"},
        {"NextBoard", [](SlatrixController* c) { c->NextBoard(true); }, "this.board.nextBoard(true);",
         "board://nextBoard"},
        {"GotoBoard", [](SlatrixController* c) { c->GotoBoard("b1", true); }, "this.board.gotoBoard('b1', true);",
         "board://gotoBoard"},
        {"SetBoardRatio", [](SlatrixController* c) { c->SetBoardRatio("4:3"); }, "this.board.setBoardRatio('4:3');",
         "board://setBoardRatio"},
        {"SetBoardScale", [](SlatrixController* c) { c->SetBoardScale(150); }, "this.board.setBoardScale(150);",
         "board://setBoardScale"},
        {"SetBoardContentFitMode",
         [](SlatrixController* c) { c->SetBoardContentFitMode(static_cast<SlatrixContentFitMode>(2)); },
         "this.board.setBoardContentFitMode(2);", "board://setBoardContentFitMode"},
        {"AddH5PPTFile", [](SlatrixController* c) { c->AddH5PPTFile("http://ppt/1"); },
         "this.board.addH5PPTFile('http://ppt/1');", "board://addH5PPTFile"},
        {"DeleteFile", [](SlatrixController* c) { c->DeleteFile("f1"); }, "this.board.deleteFile('f1');",
         "board://deleteFile"},
        {"SwitchFile", [](SlatrixController* c) { c->SwitchFile("f2"); }, "this.board.switchFile('f2');",
         "board://switchFile"},
        {"ClearFileDraws", [](SlatrixController* c) { c->ClearFileDraws("f3"); }, "this.board.clearFileDraws('f3');",
         "board://clearFileDraws"},
    };
    return cases;
}

// Prints a color as its four channels r,g,b,a so a getter's result can be compared as text; for
// example {255,0,0,255} becomes 255,0,0,255.
QString ColorText(const SlatrixColor& c)
{
    return QStringLiteral("%1,%2,%3,%4").arg(c.r).arg(c.g).arg(c.b).arg(c.a);
}

// Turns a returned list into [a,b] text, or null when the getter gave no list. The list is
// released after reading, so the caller must not touch it again.
QString ListText(SlatrixList* list)
{
    if (!list)
        return QStringLiteral("null");
    QStringList items;
    // Entries are read by index up to GetCount and decoded as UTF-8.
    for (uint32_t i = 0; i < list->GetCount(); ++i)
        items << QString::fromUtf8(list->Get(i));
    list->Release();
    return QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']');
}

// Keeps a null result, printed as null, apart from an empty one, printed as nothing. The noBrowser
// and timedOut columns depend on this difference.
QString Text(const char* text)
{
    return text ? QString::fromUtf8(text) : QStringLiteral("null");
}

// A getter call whose result is shown as text.
using Getter = std::function<QString(SlatrixController*)>;

// One getter under test: how to call it and show its result as text, the name it answers under,
// the script and URL it must run, its wait, and the values it must give without a browser and
// after a time-out.
struct GetterCase {
    const char* name;
    Getter call;
    // Name the script reports its result under in CppCallback('result', ...), and the key
    // SetAnswer registers a canned answer for.
    const char* method;
    const char* script;
    const char* url;
    // Milliseconds the controller waits for an answer before it gives up: 500 for single values,
    // 1000 for the board list and the file getters.
    int waitMs;
    // Result when no browser is held: zero numbers and colors, null texts and lists.
    QString noBrowser;
    // Result after a time-out: text getters return an empty text rather than null, while list and
    // file-info getters still return null.
    QString timedOut;
};

const std::vector<GetterCase>& GetterCases()
{
    // The script form depends on the getter. Getters without arguments use a template with
    // newlines and tabs; AddBoard, GetFileInfo, GetFileBoardList and CallExperimentalAPI are
    // single lines. CallExperimentalAPI puts its expression after this.board., so test.state()
    // runs as this.board.test.state().
    static const std::vector<GetterCase> cases = {
        {"IsDataSyncEnable", [](SlatrixController* c) { return QString::number(c->IsDataSyncEnable()); },
         "IsDataSyncEnable",
         "\n\tvar ret = this.board.isDataSyncEnable();\n\tCppCallback('result', 'IsDataSyncEnable', ret);\n\t",
         "board://isDataSyncEnable", 500, "0", "0"},
        {"CallExperimentalAPI", [](SlatrixController* c) { return Text(c->CallExperimentalAPI("test.state()")); },
         "CallExperimentalAPI", "var ret = this.board.test.state();CppCallback('result', 'CallExperimentalAPI', ret);",
         "board://callExperimentalAPI", 500, "null", ""},
        {"IsDrawEnable", [](SlatrixController* c) { return QString::number(c->IsDrawEnable()); }, "IsDrawEnable",
         "\n\tvar ret = this.board.isDrawEnable();\n\tCppCallback('result', 'IsDrawEnable', ret);\n\t",
         "board://isDrawEnable", 500, "0", "0"},
        {"GetGlobalBackgroundColor", [](SlatrixController* c) { return ColorText(c->GetGlobalBackgroundColor()); },
         "GetGlobalBackgroundColor",
         "\n\tvar ret = this.board.getGlobalBackgroundColor();\n\tCppCallback('result', 'GetGlobalBackgroundColor', ret);\n\t",
         "board://getGlobalBackgroundColor", 500, "0,0,0,0", "0,0,0,0"},
        {"GetBackgroundColor", [](SlatrixController* c) { return ColorText(c->GetBackgroundColor()); },
         "GetBackgroundColor",
         "\n\tvar ret = this.board.getBackgroundColor();\n\tCppCallback('result', 'GetBackgroundColor', ret);\n\t",
         "board://getBackgroundColor", 500, "0,0,0,0", "0,0,0,0"},
        {"GetToolType", [](SlatrixController* c) { return QString::number(c->GetToolType()); }, "GetToolType",
         "\n\tvar ret = this.board.getToolType();\n\tCppCallback('result', 'GetToolType', ret);\n\t",
         "board://getToolType", 500, "0", "0"},
        {"GetBrushColor", [](SlatrixController* c) { return ColorText(c->GetBrushColor()); }, "GetBrushColor",
         "\n\tvar ret = this.board.getBrushColor();\n\tCppCallback('result', 'GetBrushColor', ret);\n\t",
         "board://getBrushColor", 500, "0,0,0,0", "0,0,0,0"},
        {"GetBrushThin", [](SlatrixController* c) { return QString::number(c->GetBrushThin()); }, "GetBrushThin",
         "\n\tvar ret = this.board.getBrushThin();\n\tCppCallback('result', 'GetBrushThin', ret);\n\t",
         "board://getBrushThin", 500, "0", "0"},
        {"GetTextColor", [](SlatrixController* c) { return ColorText(c->GetTextColor()); }, "GetTextColor",
         "\n\tvar ret = this.board.getTextColor();\n\tCppCallback('result', 'GetTextColor', ret);\n\t",
         "board://getTextColor", 500, "0,0,0,0", "0,0,0,0"},
        {"GetTextSize", [](SlatrixController* c) { return QString::number(c->GetTextSize()); }, "GetTextSize",
         "\n\tvar ret = this.board.getTextSize();\n\tCppCallback('result', 'GetTextSize', ret);\n\t",
         "board://getTextSize", 500, "0", "0"},
        {"GetTextStyle", [](SlatrixController* c) { return QString::number(c->GetTextStyle()); }, "GetTextStyle",
         "\n\tvar ret = this.board.getTextStyle();\n\tCppCallback('result', 'GetTextStyle', ret);\n\t",
         "board://getTextStyle", 500, "0", "0"},
        {"GetTextFamily", [](SlatrixController* c) { return Text(c->GetTextFamily()); }, "GetTextFamily",
         "\n\tvar ret = this.board.getTextFamily();\n\tCppCallback('result', 'GetTextFamily', ret);\n\t",
         "board://getTextFamily", 500, "null", ""},
        {"AddBoard", [](SlatrixController* c) { return Text(c->AddBoard("http://img/1.png")); }, "AddBoard",
         "var ret = this.board.addBoard('http://img/1.png');CppCallback('result', 'AddBoard', ret);",
         "board://addBoard", 500, "null", ""},
        {"GetCurrentBoard", [](SlatrixController* c) { return Text(c->GetCurrentBoard()); }, "GetCurrentBoard",
         "\n\tvar ret = this.board.getCurrentBoard();\n\tCppCallback('result', 'GetCurrentBoard', ret);\n\t",
         "board://getCurrentBoard", 500, "null", ""},
        {"GetBoardList", [](SlatrixController* c) { return ListText(c->GetBoardList()); }, "GetBoardList",
         "\n\tvar ret = this.board.getBoardList();\n\tCppCallback('result', 'GetBoardList', ret);\n\t",
         "board://getBoardList", 1000, "null", "null"},
        {"GetBoardRatio", [](SlatrixController* c) { return Text(c->GetBoardRatio()); }, "GetBoardRatio",
         "\n\tvar ret = this.board.getBoardRatio();\n\tCppCallback('result', 'GetBoardRatio', ret);\n\t",
         "board://getBoardRatio", 500, "null", ""},
        {"GetBoardScale", [](SlatrixController* c) { return QString::number(c->GetBoardScale()); }, "GetBoardScale",
         "\n\tvar ret = this.board.getBoardScale();\n\tCppCallback('result', 'GetBoardScale', ret);\n\t",
         "board://getBoardScale", 500, "0", "0"},
        {"GetBoardContentFitMode", [](SlatrixController* c) { return QString::number(c->GetBoardContentFitMode()); },
         "GetBoardContentFitMode",
         "\n\tvar ret = this.board.getBoardContentFitMode();\n\tCppCallback('result', 'GetBoardContentFitMode', ret);\n\t",
         "board://getBoardContentFitMode", 500, "0", "0"},
        {"GetCurrentFile", [](SlatrixController* c) { return Text(c->GetCurrentFile()); }, "GetCurrentFile",
         "\n\tvar ret = this.board.getCurrentFile();\n\tCppCallback('result', 'GetCurrentFile', ret);\n\t",
         "board://getCurrentFile", 500, "null", ""},
        {"GetFileInfo",
         [](SlatrixController* c) {
             // The info struct is returned by value. Its text fields can be null and boardInfoList
             // is a pointer, so each is checked before printing.
             const SlatrixFileInfo info = c->GetFileInfo("f1");
             // Prints fid/title/downloadURL/currentPageIndex/pageCount/board count, e.g.
             // f1/T/u/1/3/2; with no answer every part is null or 0.
             return QStringLiteral("%1/%2/%3/%4/%5/%6")
                 .arg(Text(info.fid), Text(info.title), Text(info.downloadURL))
                 .arg(info.currentPageIndex)
                 .arg(info.pageCount)
                 .arg(info.boardInfoList ? QString::number(info.boardInfoList->GetCount()) : QStringLiteral("null"));
         },
         "GetFileInfo", "var ret = this.board.getFileInfo('f1');CppCallback('result', 'GetFileInfo', ret);",
         "board://getFileInfo", 1000, "null/null/null/0/0/null", "null/null/null/0/0/null"},
        {"GetFileInfoList",
         [](SlatrixController* c) {
             // The caller owns the list and releases it once its fids have been joined with
             // commas.
             SlatrixFileInfoList* list = c->GetFileInfoList();
             if (!list)
                 return QStringLiteral("null");
             QStringList ids;
             // Only each entry's fid is printed, which is enough to see which entries were kept.
             for (uint32_t i = 0; i < list->GetCount(); ++i)
                 ids << Text(list->Get(i).fid);
             list->Release();
             return ids.join(QLatin1Char(','));
         },
         "GetFileInfoList",
         "\n\tvar ret = this.board.getFileInfoList();\n\tCppCallback('result', 'GetFileInfoList', ret);\n\t",
         "board://getFileInfoList", 1000, "null", "null"},
        {"GetFileBoardList", [](SlatrixController* c) { return ListText(c->GetFileBoardList("f'2")); },
         "GetFileBoardList",
         "var ret = this.board.getFileBoardList('f\\'2');CppCallback('result', 'GetFileBoardList', ret);",
         "board://getFileBoardList", 1000, "null", "null"},
    };
    return cases;
}

// Finds a getter row by name so _data rows can use plain strings. An unknown name stops the whole
// run through qFatal, which does not return.
const GetterCase& FindGetter(const QString& name)
{
    for (const GetterCase& c : GetterCases())
        if (name == QLatin1String(c.name))
            return c;
    qFatal("no getter %s", qPrintable(name));
}

// The ERROR lines about getter time-outs in a piece of log.
QStringList TimeoutLines(const QByteArray& log)
{
    // Keeps lines marked :ERROR: that contain a time-out message, cut after the first '] ' that
    // ends the log prefix, so tests compare bare messages such as Call GetToolType Timeout!.
    QStringList lines;
    for (const QByteArray& line : log.split('\n'))
        if (line.contains(":ERROR:") && line.contains(" Timeout!"))
            lines << QString::fromUtf8(line.mid(line.indexOf("] ") + 2));
    return lines;
}

}  // namespace

// Each test gets a fresh controller that holds one recording browser from init. Tests that need
// another setup build their own controller or browsers and close what they opened.
class TestControllerScripts : public QObject {
    Q_OBJECT

private slots:
    // Makes the process-wide notify window once for all tests and fails the run if that does not
    // succeed.
    void initTestCase() { QVERIFY(SlatrixNotifyWindow::Instance().Make()); }

    void init()
    {
        controller_ = new SlatrixControllerImpl(false);
        browser_ = new FakeBrowser(controller_, 1, "http://page/");
        // OnAfterCreated makes browser 1 the held browser, so every command and getter in a test
        // runs its script there.
        controller_->OnAfterCreated(browser_.get());
    }

    void cleanup()
    {
        // JoinAnswers is called before OnBeforeClose. Tests such as
        // withoutABrowserGettersAnswerAtOnceAndCommandsRunNothing have already closed browser_, so
        // the controller receives OnBeforeClose for it twice.
        browser_->JoinAnswers();
        controller_->OnBeforeClose(browser_.get());
        // Dropping both references leaves the next test's init to build new objects.
        browser_ = nullptr;
        controller_ = nullptr;
    }

    // One row per command, named after it and carrying its index in CommandCases.
    void runsEachCommandsScript_data()
    {
        QTest::addColumn<int>("index");
        for (size_t i = 0; i < CommandCases().size(); ++i)
            QTest::newRow(CommandCases()[i].name) << int(i);
    }

    void runsEachCommandsScript()
    {
        QFETCH(int, index);
        const CommandCase& c = CommandCases()[index];
        c.call(controller_.get());
        const std::vector<RecordedScript> scripts = browser_->Scripts();
        QCOMPARE(scripts.size(), size_t(1));
        QCOMPARE(QString::fromStdString(scripts[0].code), QString::fromUtf8(c.script));
        QCOMPARE(QString::fromStdString(scripts[0].url), QString::fromUtf8(c.url));
    }

    // Texts that a plain quote-wrapped literal would break: a quote, backslashes before a quote,
    // each kind of line break, and a mix that adds a double quote, the line separator U+2028 and
    // one more non-ASCII character.
    void textArgumentsReachThePageUnchanged_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("quote") << QStringLiteral("it's");
        QTest::newRow("backslash") << QStringLiteral("C:\\a\\'b");
        QTest::newRow("line breaks") << QStringLiteral("a\r\nb\rc\n");
        QTest::newRow("all together") << QStringLiteral("\\'\r\n\"\u2028\u4e2d");
    }

    // Instead of comparing escaped text, the recorded scripts are run in a JavaScript engine, and
    // the strings the page functions receive are compared with the original text.
    void textArgumentsReachThePageUnchanged()
    {
        QFETCH(QString, text);
        const QByteArray utf8 = text.toUtf8();
        controller_->SetTextFamily(utf8.constData());
        // GotoBoard quotes the same text on a second code path, so both paths are checked.
        controller_->GotoBoard(utf8.constData(), false);
        const std::vector<RecordedScript> scripts = browser_->Scripts();
        QCOMPARE(scripts.size(), size_t(2));
        // A script engine reads the literal back as the host's text.
        QJSEngine js;
        // A board object whose two methods push their text argument into seen. At global scope
        // this is the global object, so this.board in the recorded scripts finds it.
        js.evaluate(QStringLiteral("var seen = []; var board = {setTextFamily: function (t) { seen.push(t); },"
                                   " gotoBoard: function (t, r) { seen.push(t); }};"));
        for (const RecordedScript& script : scripts) {
            const QJSValue result = js.evaluate(QString::fromStdString(script.code));
            // Bad escaping would surface here as a syntax error, with the engine's message in the
            // failure.
            QVERIFY2(!result.isError(), qPrintable(result.toString()));
        }
        QCOMPARE(js.evaluate(QStringLiteral("seen[0]")).toString(), text);
        QCOMPARE(js.evaluate(QStringLiteral("seen[1]")).toString(), text);
    }

    // Each row gives a getter, the JSON text the browser answers with, and the text the converted
    // result must show.
    void answersGetters_data()
    {
        QTest::addColumn<QString>("getter");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("result");
        // Booleans come back through QString::number as 1 or 0.
        QTest::newRow("IsDataSyncEnable") << "IsDataSyncEnable" << QByteArray("true") << "1";
        // CallExperimentalAPI returns JSON text. A string keeps its quotes, and an object is
        // written back compact with its keys in sorted order, as the next row expects.
        QTest::newRow("CallExperimentalAPI text") << "CallExperimentalAPI" << QByteArray("\"x\"") << "\"x\"";
        QTest::newRow("CallExperimentalAPI object")
            << "CallExperimentalAPI" << QByteArray("{\"b\": [1, 2.5], \"a\": null}") << "{\"a\":null,\"b\":[1,2.5]}";
        QTest::newRow("IsDrawEnable") << "IsDrawEnable" << QByteArray("true") << "1";
        QTest::newRow("GetGlobalBackgroundColor")
            << "GetGlobalBackgroundColor" << QByteArray("\"rgba(255, 255, 255, 1)\"") << "255,255,255,255";
        // 0.498039 times 255 is 126.99995, and the expected 126 shows that alpha is truncated, not
        // rounded.
        QTest::newRow("GetBackgroundColor")
            << "GetBackgroundColor" << QByteArray("\"rgba(0, 0, 0, 0.498039)\"") << "0,0,0,126";
        QTest::newRow("GetToolType") << "GetToolType" << QByteArray("6") << "6";
        QTest::newRow("GetBrushColor") << "GetBrushColor" << QByteArray("\"rgba(61, 147, 255, 1)\"")
                                       << "61,147,255,255";
        // A short rgba with two numbers fills the missing channels with 0. A hex color is not
        // parsed at all and gives 0,0,0,0 two rows below.
        QTest::newRow("GetBrushColor other form") << "GetBrushColor" << QByteArray("\"rgba(61, 147)\"") << "61,147,0,0";
        QTest::newRow("GetBrushThin") << "GetBrushThin" << QByteArray("30") << "30";
        QTest::newRow("GetTextColor") << "GetTextColor" << QByteArray("\"#ff0000\"") << "0,0,0,0";
        QTest::newRow("GetTextSize") << "GetTextSize" << QByteArray("320") << "320";
        QTest::newRow("GetTextStyle") << "GetTextStyle" << QByteArray("2") << "2";
        // A UTF-8 answer must come back as the same UTF-8 text.
        QTest::newRow("GetTextFamily") << "GetTextFamily" << QByteArray("\"\xe5\xae\x8b\xe4\xbd\x93\"")
                                       << QString::fromUtf8("\xe5\xae\x8b\xe4\xbd\x93");
        QTest::newRow("AddBoard") << "AddBoard" << QByteArray("\"b7\"") << "b7";
        QTest::newRow("GetCurrentBoard") << "GetCurrentBoard" << QByteArray("\"#DEFAULT\"") << "#DEFAULT";
        QTest::newRow("GetBoardList") << "GetBoardList" << QByteArray("[\"a\", \"b\"]") << "[a,b]";
        // A non-string entry in the board list keeps its place as an empty entry, so ["b1", 7]
        // shows as [b1,].
        QTest::newRow("GetBoardList mixed") << "GetBoardList" << QByteArray("[\"b1\", 7]") << "[b1,]";
        QTest::newRow("GetBoardRatio") << "GetBoardRatio" << QByteArray("\"4:3\"") << "4:3";
        QTest::newRow("GetBoardScale") << "GetBoardScale" << QByteArray("150") << "150";
        QTest::newRow("GetBoardContentFitMode") << "GetBoardContentFitMode" << QByteArray("1") << "1";
        QTest::newRow("GetCurrentFile") << "GetCurrentFile" << QByteArray("\"f9\"") << "f9";
        // All six file fields are read, and boardInfoList is counted: two entries here.
        QTest::newRow("GetFileInfo")
            << "GetFileInfo"
            << QByteArray("{\"fid\": \"f1\", \"title\": \"T\", \"downloadURL\": \"u\", \"currentPageIndex\": 1,"
                          " \"pageCount\": 3, \"boardInfoList\": [{\"boardId\": \"b\"}, {\"boardId\": \"c\"}]}")
            << "f1/T/u/1/3/2";
        // In the file info list, entries that are not objects are dropped, so three items give the
        // two fids a,b. GetBoardList instead keeps the slot.
        QTest::newRow("GetFileInfoList") << "GetFileInfoList" << QByteArray("[{\"fid\": \"a\"}, 1, {\"fid\": \"b\"}]")
                                         << "a,b";
        QTest::newRow("GetFileBoardList") << "GetFileBoardList" << QByteArray("[\"x\"]") << "[x]";
    }

    // The answer is registered before the call, with 20 as its delay argument. The getter must
    // return the converted value and must have recorded exactly its one script and URL.
    void answersGetters()
    {
        QFETCH(QString, getter);
        QFETCH(QByteArray, answer);
        QFETCH(QString, result);
        const GetterCase& c = FindGetter(getter);
        browser_->SetAnswer(c.method, answer, 20);
        QCOMPARE(c.call(controller_.get()), result);
        const std::vector<RecordedScript> scripts = browser_->Scripts();
        QCOMPARE(scripts.size(), size_t(1));
        QCOMPARE(QString::fromStdString(scripts[0].code), QString::fromUtf8(c.script));
        QCOMPARE(QString::fromStdString(scripts[0].url), QString::fromUtf8(c.url));
    }

    // One row per getter; no answer is registered for any of them.
    void timesOutWithTheEmptyValue_data()
    {
        QTest::addColumn<QString>("getter");
        for (const GetterCase& c : GetterCases())
            QTest::newRow(c.name) << QString::fromUtf8(c.name);
    }

    // With no answer, each getter must wait its whole waitMs, return its timedOut value and log
    // exactly one time-out ERROR line.
    void timesOutWithTheEmptyValue()
    {
        QFETCH(QString, getter);
        const GetterCase& c = FindGetter(getter);
        // Restore is called before any comparison, so a failing check cannot end the test with
        // stderr still captured.
        StderrCapture capture;
        QElapsedTimer timer;
        timer.start();
        const QString value = c.call(controller_.get());
        const qint64 elapsed = timer.elapsed();
        const QStringList lines = TimeoutLines(capture.Text());
        capture.Restore();
        QCOMPARE(value, c.timedOut);
        // The lower bound allows 5 ms of timer slack and the upper bound 400 ms of scheduling
        // delay. For example, a 500 ms getter must finish between 495 and 899 ms.
        QVERIFY2(elapsed >= c.waitMs - 5 && elapsed < c.waitMs + 400, qPrintable(QString::number(elapsed)));
        // CallExperimentalAPI logs its own wording with spaces; every other getter logs Call
        // <name> Timeout!.
        const QString expected = getter == QLatin1String("CallExperimentalAPI")
                                     ? QStringLiteral("Call Experimental API Timeout!")
                                     : QStringLiteral("Call %1 Timeout!").arg(getter);
        QCOMPARE(lines, QStringList{expected});
    }

    // 1.5 is not a whole number, so this answer is not used: the call returns 0 and logs the same
    // time-out as when nothing arrives.
    void answersOfTheWrongTypeAreNotUsed()
    {
        browser_->SetAnswer("GetToolType", "1.5");
        StderrCapture capture;
        QCOMPARE(controller_->GetToolType(), SlatrixToolType(0));
        QCOMPARE(TimeoutLines(capture.Text()), QStringList{"Call GetToolType Timeout!"});
    }

    void dropsALateAnswer()
    {
        // The first answer comes after the wait; the next call is answered at once
        // and keeps its own value.
        browser_->SetAnswer("GetCurrentBoard", "\"stale\"", 700);
        // A 700 ms delay is past the 500 ms wait, so the first call returns the empty timed-out
        // text.
        QCOMPARE(Text(controller_->GetCurrentBoard()), QString());
        browser_->SetAnswer("GetCurrentBoard", "\"fresh\"", 0);
        const char* current = controller_->GetCurrentBoard();
        QCOMPARE(Text(current), QStringLiteral("fresh"));
        // The stale answer falls due during this wait, after the second call has returned. The
        // pointer from that call must still read fresh, so the late answer changed nothing.
        QTest::qWait(400);
        QCOMPARE(Text(current), QStringLiteral("fresh"));
    }

    // Returned text survives calls to other getters, but the next call of the same getter rewrites
    // it, so the earlier pointer then reads two.
    void keepsTheTextUntilTheNextCallOfTheSameGetter()
    {
        browser_->SetAnswer("GetCurrentBoard", "\"one\"");
        browser_->SetAnswer("GetCurrentFile", "\"file\"");
        const char* first = controller_->GetCurrentBoard();
        QCOMPARE(Text(controller_->GetCurrentFile()), QStringLiteral("file"));
        QCOMPARE(Text(first), QStringLiteral("one"));
        browser_->SetAnswer("GetCurrentBoard", "\"two\"");
        controller_->GetCurrentBoard();
        QCOMPARE(Text(first), QStringLiteral("two"));
    }

    void threadsCallingOneTextGetterKeepTheirOwnTexts()
    {
        // Long enough to live on the heap: a text written or freed by the other
        // thread while this one reads its own shows in the sanitizer build.
        const QString family = QString(QStringLiteral("family-")).repeated(4000);
        browser_->SetAnswer("GetTextFamily", "\"" + family.toUtf8() + "\"");
        // Counts reads, from either thread, that did not see the whole expected text.
        std::atomic<int> wrong{0};
        auto caller = [&] {
            // Each thread makes 150 calls and reads each result 20 times, so a text replaced by
            // the other thread's call while still in use would be seen.
            for (int i = 0; i < 150; ++i) {
                const char* text = controller_->GetTextFamily();
                for (int read = 0; read < 20; ++read)
                    if (Text(text) != family)
                        ++wrong;
            }
        };
        std::thread first(caller);
        std::thread second(caller);
        first.join();
        second.join();
        QCOMPARE(wrong.load(), 0);
    }

    // A null expression returns null before any script is built, so the browser records nothing.
    void experimentalExpressionRunsAsItIs()
    {
        QVERIFY(!controller_->CallExperimentalAPI(nullptr));
        QVERIFY(browser_->Scripts().empty());
    }

    // After the held browser closes, every getter returns its noBrowser value at once and no
    // command records a script.
    void withoutABrowserGettersAnswerAtOnceAndCommandsRunNothing()
    {
        controller_->OnBeforeClose(browser_.get());
        StderrCapture capture;
        QElapsedTimer timer;
        timer.start();
        for (const GetterCase& c : GetterCases())
            QCOMPARE(c.call(controller_.get()), c.noBrowser);
        for (const CommandCase& c : CommandCases())
            c.call(controller_.get());
        // All getters and commands together must take under 200 ms, less than one 500 ms wait,
        // which shows none of them waited.
        QVERIFY(timer.elapsed() < 200);
        const QByteArray log = capture.Text();
        capture.Restore();
        QVERIFY(browser_->Scripts().empty());
        QVERIFY(TimeoutLines(log).isEmpty());
        // Only the scope lines are written.
        for (const QByteArray& line : log.split('\n'))
            if (!line.isEmpty())
                QVERIFY2(line.contains("]SCOPE_IN SlatrixControllerImpl::") || line.contains("]SCOPE_OUT"),
                         line.constData());
        // Without a browser the render view handle is 0.
        QCOMPARE(controller_->GetBoardRenderView(), SlatrixWindowHandle(0));
    }

    // A traced method writes a SCOPE_IN line with a bracketed number and a SCOPE_OUT line carrying
    // the same number, which pairs entry with exit.
    void tracesEveryOperation()
    {
        StderrCapture capture;
        controller_->SetDrawEnable(true);
        const QByteArray log = capture.Text();
        capture.Restore();
        const QRegularExpression in(QStringLiteral("\\[(\\d+)\\]SCOPE_IN SlatrixControllerImpl::SetDrawEnable"));
        const QRegularExpressionMatch match = in.match(QString::fromUtf8(log));
        QVERIFY(match.hasMatch());
        QVERIFY(log.contains("[" + match.captured(1).toUtf8() + "]SCOPE_OUT"));
    }

    // Init stores the auth, the class id and the parameters; InitJson and PageUrl then build the
    // object passed to initBoard and the page address.
    void buildsTheInitJsonAndPageUrl()
    {
        CefRefPtr<SlatrixControllerImpl> controller = new SlatrixControllerImpl(false);
        SlatrixAuthParam auth;
        auth.sdkAppId = 1400000001;
        auth.userId = "u1";
        auth.userSig = "sig";
        SlatrixInitParam param;
        // Keys in extraJson are merged into the init object, as ratio and extra below show.
        param.extraJson = "{\"ratio\": \"4:3\", \"extra\": [1]}";
        // The seconds before and after Init bound the timestamp in the page URL.
        const qint64 before = std::time(nullptr);
        controller->Init(auth, 4000000000u, param);
        const qint64 after = std::time(nullptr);

        const QJsonObject init = QJsonDocument::fromJson(QByteArray::fromStdString(controller->InitJson())).object();
        QCOMPARE(init.value("sdkAppId").toInt(), 1400000001);
        QCOMPARE(init.value("userId").toString(), QStringLiteral("u1"));
        QCOMPARE(init.value("userSig").toString(), QStringLiteral("sig"));
        // The unsigned class id 4000000000 is sent as a signed 32-bit number, which wraps to
        // -294967296.
        QCOMPARE(init.value("classId").toInt(), int(int32_t(4000000000u)));
        QCOMPARE(init.value("platform").toString(), QStringLiteral("Windows"));
        QCOMPARE(init.value("nativeVersion").toString(), QStringLiteral("2.2.1.28"));
        QCOMPARE(init.value("boardMode").toInt(), 1);
        QCOMPARE(init.value("id").toString(), QStringLiteral("board"));
        QCOMPARE(init.value("progressEnable").toBool(), false);
        QCOMPARE(init.value("ratio").toString(), QStringLiteral("4:3"));
        // The remaining keys hold the defaults when param sets nothing else, e.g. a red brush at
        // full alpha, brush thin 100 and text size 320.
        QCOMPARE(init.value("drawEnable").toBool(), true);
        QCOMPARE(init.value("globalBackgroundColor").toString(), QStringLiteral("rgba(255, 255, 255, 1.000000)"));
        QCOMPARE(init.value("toolType").toInt(), 0);
        QCOMPARE(init.value("brushColor").toString(), QStringLiteral("rgba(255, 0, 0, 1.000000)"));
        QCOMPARE(init.value("brushThin").toInt(), 100);
        QCOMPARE(init.value("textColor").toString(), QStringLiteral("rgba(0, 0, 0, 1.000000)"));
        QCOMPARE(init.value("textSize").toInt(), 320);
        QCOMPARE(init.value("textStyle").toInt(), 0);
        QCOMPARE(init.value("textFamily").toString(), QStringLiteral("sans-serif,serif,monospace"));
        QCOMPARE(init.value("dataSyncEnable").toBool(), true);
        QCOMPARE(init.value("preloadDepth").toInt(), 5);
        QCOMPARE(init.value("smoothLevel").toDouble(), 0.1);
        QCOMPARE(init.value("contentFitMode").toInt(), 0);
        QCOMPARE(init.value("extra").toArray().size(), 1);
        // These two keys must be absent from the JSON, not just false.
        QVERIFY(!init.contains("syncHistroyEnable"));
        QVERIFY(!init.contains("imSyncEnable"));

        const QString url = QString::fromStdString(controller->PageUrl());
        const QString base = QString::fromStdString(SlatrixModule::Instance().PageBaseUrl()) + "?t=";
        QVERIFY2(url.startsWith(base), qPrintable(url));
        // The page URL is PageBaseUrl plus ?t= plus the Unix time in seconds at Init.
        const qint64 seconds = url.mid(base.size()).toLongLong();
        QVERIFY(seconds >= before && seconds <= after);
    }

    // Only a load of exactly PageUrl starts the board. A trailing #x makes a different URL, and
    // the HTTP status is not checked, so a 404 page still gets initBoard.
    void startsTheBoardOnlyOnThePageUrl()
    {
        CefRefPtr<SlatrixControllerImpl> controller = new SlatrixControllerImpl(false);
        controller->Init(SlatrixAuthParam(), 1, SlatrixInitParam());
        const std::string pageUrl = controller->PageUrl();
        CefRefPtr<FakeBrowser> page = new FakeBrowser(controller, 2, pageUrl);
        CefRefPtr<FakeBrowser> other = new FakeBrowser(controller, 3, pageUrl + "#x");
        controller->OnLoadEnd(other.get(), other->GetMainFrame(), 200);
        QVERIFY(other->Scripts().empty());
        controller->OnLoadEnd(page.get(), page->GetMainFrame(), 404);
        const std::vector<RecordedScript> scripts = page->Scripts();
        QCOMPARE(scripts.size(), size_t(1));
        QCOMPARE(scripts[0].code, "initBoard(" + controller->InitJson() + ");");
        QCOMPARE(scripts[0].url, std::string("board://init"));
    }

    void reportsTheFailedLoadOfThePage()
    {
        CefRefPtr<SlatrixControllerImpl> controller = new SlatrixControllerImpl(false);
        RecordingCallback callback;
        controller->AddCallback(&callback);
        controller->Init(SlatrixAuthParam(), 1, SlatrixInitParam());
        const CefString pageUrl(controller->PageUrl());
        StderrCapture capture;
        // ERR_ABORTED on the page URL produces no callback.
        controller->OnLoadError(nullptr, nullptr, engine::ERR_ABORTED, "net::ERR_ABORTED", pageUrl);
        // This failure reaches the callback as error 1, with the error text and its code, -105.
        controller->OnLoadError(nullptr, nullptr, engine::ERR_NAME_NOT_RESOLVED, "net::ERR_NAME_NOT_RESOLVED", pageUrl);
        // A failure on any other URL is only logged, as an ERROR line naming that URL.
        controller->OnLoadError(nullptr, nullptr, engine::ERR_FAILED, "net::ERR_FAILED", "http://frame/");
        const QByteArray log = capture.Text();
        capture.Restore();
        QCOMPARE(callback.calls,
                 QStringList{"error 1 Web board load failed with error net::ERR_NAME_NOT_RESOLVED (-105)"});
        QVERIFY(log.contains(":ERROR:") && log.contains("OnLoadError: http://frame/"));
        // The page failure goes to the callback and is not written to the log.
        QVERIFY(!log.contains("ERR_NAME_NOT_RESOLVED"));
        controller->RemoveCallback(&callback);
    }

    // The browser created last becomes the held one. CloseBrowser closes every browser seen so
    // far, and any browser created afterwards is closed at once and never held.
    void closesEveryBrowserAndThoseThatArriveLater()
    {
        CefRefPtr<FakeBrowser> popup = new FakeBrowser(controller_, 4, "http://popup/");
        controller_->OnAfterCreated(popup.get());
        // The popup is the held browser now.
        controller_->Undo();
        // The command went to the popup, not the first browser.
        QCOMPARE(popup->Scripts().size(), size_t(1));
        QVERIFY(browser_->Scripts().empty());

        // Each open browser receives exactly one close request.
        controller_->CloseBrowser();
        QCOMPARE(browser_->closeCalls.load(), 1);
        QCOMPARE(popup->closeCalls.load(), 1);

        CefRefPtr<FakeBrowser> late = new FakeBrowser(controller_, 5, "http://late/");
        // A browser arriving after CloseBrowser is closed as soon as it is created.
        controller_->OnAfterCreated(late.get());
        QCOMPARE(late->closeCalls.load(), 1);
        // It is not held either, so commands record nothing on it.
        controller_->Undo();
        QVERIFY(late->Scripts().empty());
        // The close notices for the extra browsers are delivered by hand before the objects are
        // dropped.
        controller_->OnBeforeClose(popup.get());
        controller_->OnBeforeClose(late.get());
    }

    // Closing the held popup does not fall back to the first browser, which is still open, so
    // commands then go nowhere.
    void closingAnyBrowserLeavesNoneHeld()
    {
        CefRefPtr<FakeBrowser> popup = new FakeBrowser(controller_, 6, "http://popup/");
        controller_->OnAfterCreated(popup.get());
        controller_->OnBeforeClose(popup.get());
        controller_->Undo();
        QVERIFY(browser_->Scripts().empty());
        QVERIFY(popup->Scripts().empty());
    }

    // Rows pair a menu type flag and settings JSON with the menu left after the handler, written
    // as 'id label' items joined by |.
    void offersDeveloperToolsOnlyWhenTheSettingsAsk_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("menu");
        // For page and frame menus the model is emptied, and Dev Tools with id 999 is added only
        // when enable_dev_tools is the boolean true; 1 does not count.
        QTest::newRow("page, no settings") << int(engine::CM_TYPEFLAG_PAGE) << QByteArray() << "";
        QTest::newRow("page, dev tools off")
            << int(engine::CM_TYPEFLAG_PAGE) << QByteArray("{\"enable_dev_tools\": false}") << "";
        QTest::newRow("frame, dev tools on")
            << int(engine::CM_TYPEFLAG_FRAME) << QByteArray("{\"enable_dev_tools\": true}") << "999 Dev Tools";
        QTest::newRow("dev tools not bool")
            << int(engine::CM_TYPEFLAG_PAGE) << QByteArray("{\"enable_dev_tools\": 1}") << "";
        // A selection menu is neither a page nor a frame menu and is left untouched, keeping Copy
        // with id 113.
        QTest::newRow("neither page nor frame") << int(engine::CM_TYPEFLAG_SELECTION) << QByteArray() << "113 Copy";
    }

    void offersDeveloperToolsOnlyWhenTheSettingsAsk()
    {
        QFETCH(int, flags);
        QFETCH(QByteArray, settings);
        QFETCH(QString, menu);
        // Settings live in the module singleton that every test shares, so they are reset to null
        // at the end.
        SlatrixModule::Instance().SetSettings(settings.isEmpty() ? nullptr
                                                                 : SlatrixSettings::Parse(settings.toStdString()));
        CefRefPtr<engine::CefMenuModel> model = engine::CefMenuModel::Create();
        model->AddItem(engine::MENU_ID_COPY, "Copy");
        CefRefPtr<engine::CefContextMenuParams> params = new engine::CefContextMenuParams(1, 1, flags, "", "");
        controller_->OnBeforeContextMenu(browser_.get(), browser_->GetMainFrame(), params, model);
        QStringList items;
        for (size_t i = 0; i < model->GetCount(); ++i)
            items << QStringLiteral("%1 %2")
                         .arg(model->GetCommandIdAt(i))
                         .arg(QString::fromStdString(model->GetLabelAt(i).ToString()));
        QCOMPARE(items.join(QLatin1Char('|')), menu);
        SlatrixModule::Instance().SetSettings(nullptr);
    }

    // Command 999 opens developer tools in a visible, windowed browser named DevTools.
    void opensTheEnginesDeveloperTools()
    {
        CefRefPtr<engine::CefContextMenuParams> params =
            new engine::CefContextMenuParams(1, 1, engine::CM_TYPEFLAG_PAGE, "", "");
        QVERIFY(controller_->OnContextMenuCommand(browser_.get(), browser_->GetMainFrame(), params, 999, 0));
        QCOMPARE(browser_->devToolsCalls.load(), 1);
        QCOMPARE(QString::fromStdString(browser_->devToolsInfo.window_name.ToString()), QStringLiteral("DevTools"));
        QVERIFY(browser_->devToolsInfo.visible);
        QVERIFY(!browser_->devToolsInfo.windowless_rendering_enabled);
        // Every command counts as handled, so the engine runs no default command.
        QVERIFY(controller_->OnContextMenuCommand(browser_.get(), browser_->GetMainFrame(), params,
                                                  engine::MENU_ID_RELOAD, 0));
        // The reload command is claimed as handled but opens nothing more.
        QCOMPARE(browser_->devToolsCalls.load(), 1);
    }

    // A controller built with true reports a 640x360 view at 0,0 until SetBoardRenderViewPos
    // changes it. Once it holds a browser, each new position also asks that browser to resize.
    void reportsAndUpdatesTheViewRectangle()
    {
        CefRefPtr<SlatrixControllerImpl> offscreen = new SlatrixControllerImpl(true);
        engine::CefRect rect;
        offscreen->GetViewRect(nullptr, rect);
        QCOMPARE(QList<int>({rect.x, rect.y, rect.width, rect.height}), QList<int>({0, 0, 640, 360}));
        // With no browser yet, the new rectangle is only stored; the browser made later sees just
        // one resize call.
        offscreen->SetBoardRenderViewPos(5, 6, 700, 400);
        offscreen->GetViewRect(nullptr, rect);
        QCOMPARE(QList<int>({rect.x, rect.y, rect.width, rect.height}), QList<int>({5, 6, 700, 400}));

        CefRefPtr<FakeBrowser> browser = new FakeBrowser(offscreen, 7, "http://page/");
        offscreen->OnAfterCreated(browser.get());
        offscreen->SetBoardRenderViewPos(0, 0, 800, 600);
        QCOMPARE(browser->resizeCalls.load(), 1);
        offscreen->OnBeforeClose(browser.get());
    }

    // Only PET_VIEW frames reach the host callback, reported as paint with width x height; popup
    // frames are dropped.
    void passesOnlyViewFramesToTheHost()
    {
        RecordingCallback callback;
        controller_->AddCallback(&callback);
        // 4 by 3 pixels at 4 bytes each make 48 bytes, all set to 1.
        std::vector<uint8_t> pixels(4 * 3 * 4, 1);
        controller_->OnPaint(browser_.get(), engine::PET_POPUP, {}, pixels.data(), 4, 3);
        controller_->OnPaint(browser_.get(), engine::PET_VIEW, {}, pixels.data(), 4, 3);
        QCOMPARE(callback.calls, QStringList{"paint 4x3"});
        controller_->RemoveCallback(&callback);
    }

private:
    // Recreated by init and dropped by cleanup for every test.
    CefRefPtr<SlatrixControllerImpl> controller_;
    CefRefPtr<FakeBrowser> browser_;
};

QTEST_GUILESS_MAIN(TestControllerScripts)
#include "tst_controller_scripts.moc"
