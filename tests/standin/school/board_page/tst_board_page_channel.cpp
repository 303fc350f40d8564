// The board page's side of the JavaScript channel: initBoard and its ready
// events, getter answers and their types, the call log as the library's
// command scripts reach it, the test hooks, and the global names the page
// leaves for the library's scripts.

#include "BoardPageHarness.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QSet>
#include <QTimer>
#include <QtTest>

namespace {

// Wraps the text in brackets before parsing because QJsonDocument::fromJson accepts only an array
// or object at top level, so bare scalars can be written as expected values. For example,
// json("100") parses "[100]" and returns 100, and json("\"16:9\"") returns the string 16:9. If the
// text does not parse, the array is empty and at(0) yields an undefined value, which then fails
// any comparison.
QJsonValue json(const char* text)
{
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
}

// Serialises one value by putting it in a one-element array and then cutting off the leading "["
// and trailing "]". For example, the string a becomes ["a"] and then "a". Tests use this text form
// to compare whole state snapshots in one step.
QString compact(const QJsonValue& v)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

// Collects the "types" array of one recorded call as strings, one type tag per argument. A call
// without "types" gives an empty list, and a non-string entry becomes an empty string.
QStringList typesOf(const QJsonObject& call)
{
    QStringList out;
    for (const QJsonValue& t : call.value(QStringLiteral("types")).toArray())
        out << t.toString();
    return out;
}

// Runs a local event loop for ms milliseconds, so page timers and queued callbacks keep running
// while the test waits. A plain sleep would block them.
void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

// Each private slot is a Qt Test case, and each _data slot supplies the rows for the test of the
// same name. initTestCase runs once before all tests, and cleanup runs after every test, including
// every data row.
class TstBoardPageChannel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void initRaisesReadyEvents();
    void initWithBadArgumentStillReady_data();
    void initWithBadArgumentStillReady();
    void gettersAnswerTheirTypes_data();
    void gettersAnswerTheirTypes();
    void settersReadBack_data();
    void settersReadBack();
    void commandsReachCallLogInOrder();
    void badArgumentsChangeNothing_data();
    void badArgumentsChangeNothing();
    void pageDefinesNoGlobalRet();
    void hooksRaiseAnyShape_data();
    void hooksRaiseAnyShape();
    void raiseRepeatedKeepsOrder();
    void answerHooksDelayWithholdAndMistype();
    void answerHookSparesItsOwnAnswer();
    void worksWithoutCppCallback();
    void lockedCppCallbackStillCarriesEvents();

private:
    // The tests pass withRecorder=false to get a page without the recording CppCallback, and
    // locked=true to get a page whose CppCallback cannot be replaced.
    BoardPageHarness* freshPage(bool withRecorder = true, bool locked = false);
    // The page owned by the test object. At most one page is alive at a time: freshPage replaces
    // it and cleanup deletes it and resets it to null.
    BoardPageHarness* page_ = nullptr;
};

void TstBoardPageChannel::initTestCase()
{
    // Registers the compiled board_page resources once, before any harness loads the page from
    // them.
    Q_INIT_RESOURCE(board_page);
}

BoardPageHarness* TstBoardPageChannel::freshPage(bool withRecorder, bool locked)
{
    // Deleting a null pointer does nothing, so the first call is fine. A later call discards any
    // page the test built earlier.
    delete page_;
    page_ = new BoardPageHarness(withRecorder, this, locked);
    // A failed load only logs a warning. The test carries on, and its later comparisons report the
    // failure.
    if (!page_->load())
        qWarning("board page did not load");
    return page_;
}

void TstBoardPageChannel::cleanup()
{
    // After every test, the page must have no uncaught script errors and board.test.errors() must
    // count zero. A test therefore passes only if the page stayed error-free, even when it fed the
    // page bad input on purpose. A null page_ means the test built no page.
    if (page_) {
        const QStringList uncaught = page_->uncaughtErrors();
        QVERIFY2(uncaught.isEmpty(), qPrintable(uncaught.join(QLatin1Char('\n'))));
        QCOMPARE(page_->evaluate(QStringLiteral("board.test.errors()")).toInt(), 0);
    }
    delete page_;
    page_ = nullptr;
}

void TstBoardPageChannel::initRaisesReadyEvents()
{
    BoardPageHarness* p = freshPage();
    // Loading the page alone records nothing; events start only with initBoard.
    QCOMPARE(p->recordedCount(), 0);
    p->initBoard();

    const QJsonArray calls = p->recorded();
    // Exactly two events, in this order: SLX_INIT, then SLX_HISTROYDATA_SYNCCOMPLETED. Both
    // arguments of the first event must arrive typed as strings.
    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls.at(0).toObject().value("args").toArray(), json(R"J(["callback","SLX_INIT"])J").toArray());
    QCOMPARE(typesOf(calls.at(0).toObject()), (QStringList{"string", "string"}));
    QCOMPARE(calls.at(1).toObject().value("args").toArray(),
             json(R"J(["callback","SLX_HISTROYDATA_SYNCCOMPLETED"])J").toArray());

    // The init values are in force, and the call log shows the init script.
    QCOMPARE(p->getter("getBrushThin()", "GetBrushThin", true).value("args").toArray().at(2).toInt(), 100);
    // Answers arrive as [kind, method name, value], so index 2 holds the getter's value. Here that
    // is the brush colour set by init.
    QCOMPARE(p->getter("getBrushColor()", "GetBrushColor", true).value("args").toArray().at(2).toString(),
             QStringLiteral("rgba(255, 0, 0, 1)"));
    const QJsonArray log = p->experimental("test.callLog()").toArray();
    QVERIFY(!log.isEmpty());
    const QJsonObject first = log.at(0).toObject();
    QCOMPARE(first.value("name").toString(), QStringLiteral("initBoard"));
    QCOMPARE(first.value("url").toString(), QStringLiteral("board://init"));
    QCOMPARE(first.value("args").toArray().at(0).toObject().value("classId").toInt(), 1001);

    // The user's signature is kept but never handed out.
    const QJsonObject params = p->experimental("test.initParams()").toObject();
    QCOMPARE(params.value("userId").toString(), QStringLiteral("student_7"));
    QVERIFY(params.value("userSig").toString() != QLatin1String("sig-secret-value"));
    QVERIFY(!compact(QJsonValue(log)).contains(QLatin1String("sig-secret-value")));
    QCOMPARE(p->experimental("test.checkUserSig('sig-secret-value')").toBool(), true);
    for (const QString& line : p->consoleLines())
        QVERIFY2(!line.contains(QLatin1String("sig-secret-value")), qPrintable(line));

    // A second initBoard starts afresh and is ready again.
    p->run("board.addBoard('')");
    p->clearRecorded();
    p->initBoard();
    QCOMPARE(p->recorded().at(0).toObject().value("args").toArray().at(1).toString(), QStringLiteral("SLX_INIT"));
    QCOMPARE(p->getter("getBoardList()", "GetBoardList", true).value("args").toArray().at(2).toArray(),
             json(R"J(["#DEFAULT"])J").toArray());
}

void TstBoardPageChannel::initWithBadArgumentStillReady_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("brushThin");
    // Each row gives an init script and the brush width expected after it. Only JSON text carrying
    // a valid integer (7) changes the width. A missing argument, broken text, an array and
    // mistyped members all leave the default of 100.
    QTest::newRow("no argument") << "initBoard();" << 100;
    QTest::newRow("text that is not JSON") << "initBoard('{broken');" << 100;
    QTest::newRow("JSON text") << "initBoard('{\"brushThin\": 7}');" << 7;
    QTest::newRow("array") << "initBoard([1, 2]);" << 100;
    // Every member here has the wrong type, so width, ratio, draw flag and colour all keep their
    // defaults.
    QTest::newRow("mistyped members") << "initBoard({brushThin: 'x', ratio: 5, drawEnable: 1, brushColor: 7});" << 100;
}

void TstBoardPageChannel::initWithBadArgumentStillReady()
{
    QFETCH(QString, script);
    QFETCH(int, brushThin);
    BoardPageHarness* p = freshPage();
    // The script runs with the init URL, as the library's init script would.
    p->run(script, "board://init");
    QCOMPARE(p->recorded().at(0).toObject().value("args").toArray(), json(R"J(["callback","SLX_INIT"])J").toArray());
    QCOMPARE(p->getter("getBrushThin()", "GetBrushThin", true).value("args").toArray().at(2).toInt(), brushThin);
    // Even with mistyped ratio and drawEnable members, the ratio stays 16:9 and drawing stays
    // enabled.
    QCOMPARE(p->getter("getBoardRatio()", "GetBoardRatio", true).value("args").toArray().at(2).toString(),
             QStringLiteral("16:9"));
    QCOMPARE(p->getter("isDrawEnable()", "IsDrawEnable", true).value("args").toArray().at(2).toBool(), true);
}

void TstBoardPageChannel::gettersAnswerTheirTypes_data()
{
    // Columns: the getter script, the method name the answer carries, the expected type tag of its
    // value, and the value as JSON text.
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("value");  // JSON; empty: not compared

    QTest::newRow("IsDataSyncEnable") << "isDataSyncEnable()"
                                      << "IsDataSyncEnable"
                                      << "bool"
                                      << "true";
    QTest::newRow("IsDrawEnable") << "isDrawEnable()"
                                  << "IsDrawEnable"
                                  << "bool"
                                  << "true";
    QTest::newRow("GetGlobalBackgroundColor") << "getGlobalBackgroundColor()"
                                              << "GetGlobalBackgroundColor"
                                              << "string"
                                              << R"J("rgba(255, 255, 255, 1)")J";
    QTest::newRow("GetBackgroundColor") << "getBackgroundColor()"
                                        << "GetBackgroundColor"
                                        << "string"
                                        << R"J("rgba(255, 255, 255, 1)")J";
    QTest::newRow("GetToolType") << "getToolType()"
                                 << "GetToolType"
                                 << "int"
                                 << "0";
    QTest::newRow("GetBrushColor") << "getBrushColor()"
                                   << "GetBrushColor"
                                   << "string"
                                   << R"J("rgba(255, 0, 0, 1)")J";
    QTest::newRow("GetBrushThin") << "getBrushThin()"
                                  << "GetBrushThin"
                                  << "int"
                                  << "100";
    QTest::newRow("GetTextColor") << "getTextColor()"
                                  << "GetTextColor"
                                  << "string"
                                  << R"J("rgba(0, 0, 0, 1)")J";
    QTest::newRow("GetTextSize") << "getTextSize()"
                                 << "GetTextSize"
                                 << "int"
                                 << "320";
    QTest::newRow("GetTextStyle") << "getTextStyle()"
                                  << "GetTextStyle"
                                  << "int"
                                  << "0";
    QTest::newRow("GetTextFamily") << "getTextFamily()"
                                   << "GetTextFamily"
                                   << "string"
                                   << R"J("sans-serif,serif,monospace")J";
    // A new board id is generated, so its value is not compared. The test only checks that it is
    // non-empty.
    QTest::newRow("AddBoard") << "addBoard('')"
                              << "AddBoard"
                              << "string"
                              << "";
    QTest::newRow("GetCurrentBoard") << "getCurrentBoard()"
                                     << "GetCurrentBoard"
                                     << "string"
                                     << R"J("#DEFAULT")J";
    QTest::newRow("GetBoardList") << "getBoardList()"
                                  << "GetBoardList"
                                  << "list"
                                  << R"J(["#DEFAULT"])J";
    QTest::newRow("GetBoardRatio") << "getBoardRatio()"
                                   << "GetBoardRatio"
                                   << "string"
                                   << R"J("16:9")J";
    QTest::newRow("GetBoardScale") << "getBoardScale()"
                                   << "GetBoardScale"
                                   << "int"
                                   << "100";
    QTest::newRow("GetBoardContentFitMode") << "getBoardContentFitMode()"
                                            << "GetBoardContentFitMode"
                                            << "int"
                                            << "0";
    QTest::newRow("GetCurrentFile") << "getCurrentFile()"
                                    << "GetCurrentFile"
                                    << "string"
                                    << R"J("#DEFAULT")J";
    // The default file as a dictionary: one board on one page, with empty download URL and
    // background URL.
    QTest::newRow("GetFileInfo")
        << "getFileInfo('#DEFAULT')"
        << "GetFileInfo"
        << "dict"
        << R"J({"boardInfoList":[{"backgroundColor":"rgba(255, 255, 255, 1)","backgroundUrl":"","boardId":"#DEFAULT"}],"currentPageIndex":0,"downloadURL":"","fid":"#DEFAULT","pageCount":1,"title":"#DEFAULT"})J";
    // An unknown file id still answers with a dictionary of the same keys, holding empty and zero
    // values rather than null.
    QTest::newRow("GetFileInfo unknown")
        << "getFileInfo('nope')"
        << "GetFileInfo"
        << "dict"
        << R"J({"boardInfoList":[],"currentPageIndex":0,"downloadURL":"","fid":"","pageCount":0,"title":""})J";
    // The list's content is checked in the test body: one entry, whose fid is #DEFAULT.
    QTest::newRow("GetFileInfoList") << "getFileInfoList()"
                                     << "GetFileInfoList"
                                     << "list"
                                     << "";
    QTest::newRow("GetFileBoardList") << "getFileBoardList('#DEFAULT')"
                                      << "GetFileBoardList"
                                      << "list"
                                      << R"J(["#DEFAULT"])J";
    QTest::newRow("GetFileBoardList unknown") << "getFileBoardList('nope')"
                                              << "GetFileBoardList"
                                              << "list"
                                              << "[]";
    // Any expression goes through CallExperimentalAPI. Here 100 + 0.5 = 100.5, which must arrive
    // typed double.
    QTest::newRow("CallExperimentalAPI") << "getBoardScale() + 0.5"
                                         << "CallExperimentalAPI"
                                         << "double"
                                         << "100.5";
}

void TstBoardPageChannel::gettersAnswerTheirTypes()
{
    QFETCH(QString, call);
    QFETCH(QString, method);
    QFETCH(QString, type);
    QFETCH(QString, value);

    BoardPageHarness* p = freshPage();
    p->initBoard();
    // The flag is true only for plain no-argument getter calls that are not experimental. For
    // example, "getToolType()" gives true, while "addBoard('')" and "getFileInfo('#DEFAULT')" give
    // false.
    const bool layout = call.endsWith(QLatin1String("()")) && method != QLatin1String("CallExperimentalAPI");
    const QJsonObject answer = p->getter(call, method, layout);
    // The test treats an empty object from getter as no answer within the wait.
    QVERIFY2(!answer.isEmpty(), "no answer");
    // Every answer has exactly three arguments: kind, method and value.
    QCOMPARE(answer.value("args").toArray().size(), 3);
    QCOMPARE(typesOf(answer).at(2), type);
    if (!value.isEmpty())
        QCOMPARE(answer.value("args").toArray().at(2), json(value.toUtf8().constData()));
    if (method == QLatin1String("AddBoard"))
        QVERIFY(!answer.value("args").toArray().at(2).toString().isEmpty());
    if (method == QLatin1String("GetFileInfoList")) {
        const QJsonArray list = answer.value("args").toArray().at(2).toArray();
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.at(0).toObject().value("fid").toString(), QStringLiteral("#DEFAULT"));
    }
}

void TstBoardPageChannel::settersReadBack_data()
{
    // Columns: the setter command, the getter that reads it back, the answer's method name, and
    // the expected value as JSON.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("value");

    QTest::newRow("setDataSyncEnable") << "setDataSyncEnable(false)"
                                       << "isDataSyncEnable()"
                                       << "IsDataSyncEnable"
                                       << "false";
    QTest::newRow("setDrawEnable") << "setDrawEnable(false)"
                                   << "isDrawEnable()"
                                   << "IsDrawEnable"
                                   << "false";
    // Colours are given with six-decimal alpha and read back in short form: 1.000000 becomes 1 and
    // 0.000000 becomes 0, while 0.501961 is kept as is.
    QTest::newRow("setGlobalBackgroundColor") << "setGlobalBackgroundColor('rgba(10, 20, 30, 1.000000)')"
                                              << "getGlobalBackgroundColor()"
                                              << "GetGlobalBackgroundColor"
                                              << R"J("rgba(10, 20, 30, 1)")J";
    // Only the global colour is set, yet the current board reports it, because the board has no
    // colour of its own.
    QTest::newRow("global colour shows on boards without their own")
        << "setGlobalBackgroundColor('rgba(10, 20, 30, 1.000000)')"
        << "getBackgroundColor()"
        << "GetBackgroundColor"
        << R"J("rgba(10, 20, 30, 1)")J";
    QTest::newRow("setBackgroundColor alpha kept") << "setBackgroundColor('rgba(0, 0, 0, 0.501961)')"
                                                   << "getBackgroundColor()"
                                                   << "GetBackgroundColor"
                                                   << R"J("rgba(0, 0, 0, 0.501961)")J";
    QTest::newRow("setToolType") << "setToolType(4)"
                                 << "getToolType()"
                                 << "GetToolType"
                                 << "4";
    // A tool number outside the known ones is still stored and read back unchanged.
    QTest::newRow("setToolType unknown number kept") << "setToolType(-9)"
                                                     << "getToolType()"
                                                     << "GetToolType"
                                                     << "-9";
    QTest::newRow("setBrushColor") << "setBrushColor('rgba(61, 147, 255, 1.000000)')"
                                   << "getBrushColor()"
                                   << "GetBrushColor"
                                   << R"J("rgba(61, 147, 255, 1)")J";
    QTest::newRow("setBrushThin") << "setBrushThin(30)"
                                  << "getBrushThin()"
                                  << "GetBrushThin"
                                  << "30";
    QTest::newRow("setTextColor") << "setTextColor('rgba(1, 2, 3, 0.000000)')"
                                  << "getTextColor()"
                                  << "GetTextColor"
                                  << R"J("rgba(1, 2, 3, 0)")J";
    QTest::newRow("setTextSize") << "setTextSize(500)"
                                 << "getTextSize()"
                                 << "GetTextSize"
                                 << "500";
    QTest::newRow("setTextStyle") << "setTextStyle(3)"
                                  << "getTextStyle()"
                                  << "GetTextStyle"
                                  << "3";
    QTest::newRow("setTextFamily") << QString::fromUtf8("setTextFamily('楷体, serif')") << "getTextFamily()"
                                   << "GetTextFamily" << QString::fromUtf8(R"J("楷体, serif")J");
    QTest::newRow("setBoardRatio") << "setBoardRatio('4:3')"
                                   << "getBoardRatio()"
                                   << "GetBoardRatio"
                                   << R"J("4:3")J";
    QTest::newRow("setBoardScale") << "setBoardScale(150)"
                                   << "getBoardScale()"
                                   << "GetBoardScale"
                                   << "150";
    QTest::newRow("setBoardContentFitMode") << "setBoardContentFitMode(2)"
                                            << "getBoardContentFitMode()"
                                            << "GetBoardContentFitMode"
                                            << "2";
}

void TstBoardPageChannel::settersReadBack()
{
    QFETCH(QString, command);
    QFETCH(QString, call);
    QFETCH(QString, method);
    QFETCH(QString, value);

    BoardPageHarness* p = freshPage();
    p->initBoard();
    const QString name = command.left(command.indexOf(QLatin1Char('(')));
    p->run(QStringLiteral("this.board.") + command + QStringLiteral(";"), QStringLiteral("board://") + name);
    const QJsonObject answer = p->getter(call, method, true);
    QCOMPARE(answer.value("args").toArray().at(2), json(value.toUtf8().constData()));
}

// The library's command scripts, exactly as it writes them, reach the call log
// in order with their argument values and types and their script URLs.
void TstBoardPageChannel::commandsReachCallLogInOrder()
{
    BoardPageHarness* p = freshPage();
    p->initBoard();
    // clearCallLog returns the sequence number the next entry will get, so entry i is expected at
    // from + i.
    const int from = p->experimental("test.clearCallLog()").toInt();

    // Holds a single quote, a backslash, CR LF, double quotes and non-ASCII text, so the escaping
    // done by textLiteral is exercised end to end.
    const QString tricky = QStringLiteral("a'b\\c\r\nd \"e\" ") + QString::fromUtf8("白板");
    struct Command {
        QString name;
        QString args;    // as the script writes them
        QString logged;  // JSON of the logged arguments
    };
    // logged is the JSON the log must hold for each command. The "\/" in URLs is only JSON
    // escaping and parses to the same string. The log keeps arguments as passed, including ones
    // the page may refuse, such as the unknown board 'nope' or a scale beyond int32.
    const QList<Command> commands = {
        {"setBrushColor", "'rgba(255, 0, 0, 1.000000)'", R"J(["rgba(255, 0, 0, 1.000000)"])J"},
        {"gotoBoard", "'b1', true", R"J(["b1",true])J"},
        {"setToolType", "4", "[4]"},
        {"setBrushThin", "30", "[30]"},
        {"setTextFamily", BoardPageHarness::textLiteral(tricky),
         QString::fromUtf8(QJsonDocument(QJsonArray{tricky}).toJson(QJsonDocument::Compact))},
        {"addSyncData", "'{\"v\":1}'", R"J(["{\"v\":1}"])J"},
        {"setDataSyncEnable", "true", "[true]"},
        {"setDrawEnable", "false", "[false]"},
        {"setGlobalBackgroundColor", "'rgba(0, 0, 0, 0.501961)'", R"J(["rgba(0, 0, 0, 0.501961)"])J"},
        {"setBackgroundColor", "'rgba(1, 2, 3, 1.000000)'", R"J(["rgba(1, 2, 3, 1.000000)"])J"},
        {"setTextColor", "'rgba(4, 5, 6, 1.000000)'", R"J(["rgba(4, 5, 6, 1.000000)"])J"},
        {"setTextSize", "320", "[320]"},
        {"setTextStyle", "-1", "[-1]"},
        {"clear", "true", "[true]"},
        {"setBackgroundImage", "'http://127.0.0.1:9/bg.png', 2", R"J(["http:\/\/127.0.0.1:9/bg.png",2])J"},
        {"setBackgroundImage", "{data:'data:image/png;base64,AAAA',name:'a.png',userData:'/tmp/a.png'}, 0",
         R"J([{"data":"data:image/png;base64,AAAA","name":"a.png","userData":"/tmp/a.png"},0])J"},
        {"setBackgroundH5", "'http://127.0.0.1:9/h5'", R"J(["http:\/\/127.0.0.1:9/h5"])J"},
        {"undo", "", "[]"},
        {"redo", "", "[]"},
        {"deleteBoard", "'nope'", R"J(["nope"])J"},
        {"prevStep", "", "[]"},
        {"nextStep", "", "[]"},
        {"prevBoard", "false", "[false]"},
        {"nextBoard", "true", "[true]"},
        {"setBoardRatio", "'4:3'", R"J(["4:3"])J"},
        {"setBoardScale", "4294967295", "[4294967295]"},
        {"setBoardContentFitMode", "1", "[1]"},
        {"addFile", "'http://127.0.0.1:9/a.pdf'", R"J(["http:\/\/127.0.0.1:9/a.pdf"])J"},
        {"addH5PPTFile", "'http://127.0.0.1:9/p'", R"J(["http:\/\/127.0.0.1:9/p"])J"},
        {"deleteFile", "'f'", R"J(["f"])J"},
        {"switchFile", "'#DEFAULT'", R"J(["#DEFAULT"])J"},
        {"clearFileDraws", "'#DEFAULT'", R"J(["#DEFAULT"])J"},
        {"reset", "", "[]"},
    };
    for (const Command& c : commands)
        p->run(QStringLiteral("this.board.%1(%2);").arg(c.name, c.args), QStringLiteral("board://") + c.name);
    // The trailing getter adds one more entry, which is why the log is expected to hold
    // commands.size() + 1 entries with getToolType last.
    p->getter("getToolType()", "GetToolType", true);

    const QJsonArray log = p->experimental(QStringLiteral("test.callLog(%1)").arg(from)).toArray();
    QCOMPARE(log.size(), commands.size() + 1);
    for (int i = 0; i < commands.size(); ++i) {
        const QJsonObject entry = log.at(i).toObject();
        QCOMPARE(entry.value("seq").toInt(), from + i);
        QCOMPARE(entry.value("name").toString(), commands.at(i).name);
        QCOMPARE(entry.value("url").toString(), QStringLiteral("board://") + commands.at(i).name);
        QCOMPARE(entry.value("args"), json(commands.at(i).logged.toUtf8().constData()));
    }
    QCOMPARE(log.last().toObject().value("name").toString(), QStringLiteral("getToolType"));
    QCOMPARE(log.last().toObject().value("url").toString(), QStringLiteral("board://getToolType"));

    // The escaped text arrived as the host's text exactly.
    p->run(QStringLiteral("this.board.setTextFamily(%1);").arg(BoardPageHarness::textLiteral(tricky)));
    QCOMPARE(p->getter("getTextFamily()", "GetTextFamily", true).value("args").toArray().at(2).toString(), tricky);

    // Logging without URLs, or not at all; the sequence numbers keep counting.
    QCOMPARE(p->experimental("test.setCallLogging('noUrl')").toBool(), true);
    p->run("this.board.undo();", "board://undo");
    const QJsonObject noUrl = p->experimental("test.callLog()").toArray().last().toObject();
    QCOMPARE(noUrl.value("name").toString(), QStringLiteral("undo"));
    QCOMPARE(noUrl.value("url").toString(), QString());
    // Taken right after clearing, so next is the number the following call will use.
    const int next = p->experimental("test.clearCallLog()").toInt();
    QCOMPARE(p->experimental("test.setCallLogging('off')").toBool(), true);
    // These two calls are not logged but still take sequence numbers next and next + 1. That is
    // why the redo logged under 'full' below carries next + 2.
    p->run("this.board.undo(); this.board.redo();");
    QCOMPARE(p->experimental("test.callLog()").toArray().size(), 0);
    QCOMPARE(p->experimental("test.setCallLogging('sometimes')").toBool(), false);
    QCOMPARE(p->experimental("test.setCallLogging('full')").toBool(), true);
    p->run("this.board.redo();", "board://redo");
    const QJsonObject full = p->experimental("test.callLog()").toArray().last().toObject();
    QCOMPARE(full.value("seq").toInt(), next + 2);
    QCOMPARE(full.value("url").toString(), QStringLiteral("board://redo"));

    // Arguments JSON cannot hold are described, not lost.
    p->run("this.board.setToolType(undefined, NaN, function () {});");
    const QJsonArray last = p->experimental("test.callLog()").toArray();
    QCOMPARE(last.last().toObject().value("args"),
             json(R"J([{"$type":"undefined"},{"$type":"number","value":"NaN"},{"$type":"function"}])J"));
}

void TstBoardPageChannel::badArgumentsChangeNothing_data()
{
    // Each row is one command with an argument the page must refuse. The test body checks that the
    // state is unchanged and that nothing was raised.
    QTest::addColumn<QString>("script");
    QTest::newRow("tool as text") << "this.board.setToolType('4');";
    QTest::newRow("tool not an integer") << "this.board.setToolType(1.5);";
    QTest::newRow("width negative") << "this.board.setBrushThin(-1);";
    // 4294967295 does not fit a signed 32-bit width.
    QTest::newRow("width beyond int32") << "this.board.setBrushThin(4294967295);";
    QTest::newRow("colour name") << "this.board.setBrushColor('red');";
    QTest::newRow("colour null") << "this.board.setBrushColor(null);";
    QTest::newRow("colour object") << "this.board.setBackgroundColor({r: 1});";
    QTest::newRow("flag as text") << "this.board.setDrawEnable('yes');";
    QTest::newRow("flag missing") << "this.board.setDataSyncEnable();";
    QTest::newRow("ratio malformed") << "this.board.setBoardRatio('16x9');";
    // A ratio with a zero side is refused, just like a malformed one.
    QTest::newRow("ratio zero") << "this.board.setBoardRatio('0:9');";
    QTest::newRow("scale zero") << "this.board.setBoardScale(0);";
    QTest::newRow("family not text") << "this.board.setTextFamily(5);";
    QTest::newRow("goto unknown board") << "this.board.gotoBoard('nope', true);";
    QTest::newRow("goto id not text") << "this.board.gotoBoard(5, true);";
    // #DEFAULT is the only board after init, so deleting it is refused.
    QTest::newRow("delete the last board") << "this.board.deleteBoard('#DEFAULT');";
    QTest::newRow("delete the default file") << "this.board.deleteFile('#DEFAULT');";
    QTest::newRow("switch to unknown file") << "this.board.switchFile('nope');";
    QTest::newRow("sync data not JSON") << "this.board.addSyncData('{not json');";
    QTest::newRow("sync data not text") << "this.board.addSyncData({v: 1});";
    // Differs from the unknown-board row below only in pts, which holds a single number instead of
    // two.
    QTest::newRow("sync item malformed")
        << R"J(this.board.addSyncData('{"v":1,"op":"item","b":"#DEFAULT","item":{"t":"pen","id":"x","c":"rgba(0, 0, 0, 1)","pts":[0.1]}}');)J";
    QTest::newRow("sync item for unknown board")
        << R"J(this.board.addSyncData('{"v":1,"op":"item","b":"nope","item":{"t":"pen","id":"x","c":"rgba(0, 0, 0, 1)","pts":[0.1,0.1]}}');)J";
    // Version 2 data is refused, even though its op is otherwise simple.
    QTest::newRow("sync data of another version") << R"J(this.board.addSyncData('{"v":2,"op":"reset"}');)J";
    QTest::newRow("sync array of junk") << "this.board.addSyncData('[1, null, \"x\", {}]');";
    QTest::newRow("background of no kind") << "this.board.setBackgroundImage({data: 5}, 0);";
    QTest::newRow("background mode not an integer") << "this.board.setBackgroundImage('u', 'x');";
    QTest::newRow("file of no kind") << "this.board.addFile();";
    QTest::newRow("file as number") << "this.board.addFile(7);";
    QTest::newRow("clear with text") << "this.board.clear('all');";
}

// A bad argument is logged and changes nothing; no exception leaves the page.
void TstBoardPageChannel::badArgumentsChangeNothing()
{
    QFETCH(QString, script);
    BoardPageHarness* p = freshPage();
    p->initBoard();
    // Snapshots the whole page state as compact JSON text, so any change at all makes the
    // comparison after the command fail.
    const QString before = compact(p->evaluate("board.test.state()"));
    p->clearRecorded();
    p->run(script, "board://bad");
    QCOMPARE(compact(p->evaluate("board.test.state()")), before);
    // The bad command must raise neither an event nor an answer.
    QCOMPARE(p->recordedCount(), 0);
    // The refusal shows up as a console line that mentions board.
    QVERIFY(p->consoleLines().join('\n').contains(QLatin1String("board")));
    // A following getter still answers with an int, so the page keeps working after the refusal.
    QCOMPARE(typesOf(p->getter("getToolType()", "GetToolType", true)).value(2), QStringLiteral("int"));
}

// The library's getter scripts declare "var ret" at top level; a lexical
// global of that name would break every one of them.
void TstBoardPageChannel::pageDefinesNoGlobalRet()
{
    BoardPageHarness* p = freshPage();
    // Checked both before and after init, since init must not create ret either.
    QCOMPARE(p->evaluate("typeof ret").toString(), QStringLiteral("undefined"));
    p->initBoard();
    QCOMPARE(p->evaluate("typeof ret").toString(), QStringLiteral("undefined"));
    QCOMPARE(p->evaluate("Object.getOwnPropertyNames(window).indexOf('ret')").toInt(), -1);

    // The page's own globals: what its window has beyond a fresh window of the
    // same origin.
    const QJsonValue added =
        p->evaluate("(function () {"
                    "  var f = document.createElement('iframe'); document.body.appendChild(f);"
                    "  var fresh = Object.getOwnPropertyNames(f.contentWindow); f.remove();"
                    "  return Object.getOwnPropertyNames(window).filter(function (n) {"
                    "    return fresh.indexOf(n) < 0 && n !== '__recordedCalls' && n !== 'CppCallback'; }).sort();"
                    "})()");
    QCOMPARE(added, json(R"J(["board","initBoard"])J"));

    // Getter scripts run one after another in the same document.
    QCOMPARE(p->getter("getToolType()", "GetToolType", true).value("args").toArray().at(2).toInt(), 0);
    QCOMPARE(p->getter("getBrushThin()", "GetBrushThin", true).value("args").toArray().at(2).toInt(), 100);
    QCOMPARE(p->getter("addBoard('')", "AddBoard", false).value("types").toArray().at(2).toString(),
             QStringLiteral("string"));
}

void TstBoardPageChannel::hooksRaiseAnyShape_data()
{
    // Columns: the arguments passed to test.raise, the expected type tag per argument, and the
    // values as JSON.
    QTest::addColumn<QString>("args");
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<QString>("values");

    QTest::newRow("nothing") << "" << QStringList{} << "[]";
    QTest::newRow("kind only") << "'callback'" << QStringList{"string"} << R"J(["callback"])J";
    QTest::newRow("int kind") << "5" << QStringList{"int"} << "[5]";
    QTest::newRow("error event") << "'callback', 'SLX_ERROR', 3, 'boom'"
                                 << QStringList{"string", "string", "int", "string"}
                                 << R"J(["callback","SLX_ERROR",3,"boom"])J";
    QTest::newRow("error event short") << "'callback', 'SLX_ERROR', 3" << QStringList{"string", "string", "int"}
                                       << R"J(["callback","SLX_ERROR",3])J";
    QTest::newRow("upload progress") << "'callback', 'SLX_FILEUPLOADPROGRESS', 10, 100, 12.9, null, 'p'"
                                     << QStringList{"string", "string", "int", "int", "double", "null", "string"}
                                     << R"J(["callback","SLX_FILEUPLOADPROGRESS",10,100,12.9,null,"p"])J";
    // undefined is typed as undefined but carried as null in the JSON values.
    QTest::newRow("undefined entry") << "'callback', undefined, 1" << QStringList{"string", "undefined", "int"}
                                     << R"J(["callback",null,1])J";
    QTest::newRow("list result") << "'result', 'GetBoardList', ['b1', 7]" << QStringList{"string", "string", "list"}
                                 << R"J(["result","GetBoardList",["b1",7]])J";
    QTest::newRow("dictionary argument") << "'callback', 'SLX_ADDBOARD', {a: 1}, 'f'"
                                         << QStringList{"string", "string", "dict", "string"}
                                         << R"J(["callback","SLX_ADDBOARD",{"a":1},"f"])J";
    // -0 is typed double and arrives as 0. An unknown kind such as 'other' is still passed
    // through.
    QTest::newRow("unknown kind") << "'other', true, -0" << QStringList{"string", "bool", "double"}
                                  << R"J(["other",true,0])J";
}

void TstBoardPageChannel::hooksRaiseAnyShape()
{
    QFETCH(QString, args);
    QFETCH(QStringList, types);
    QFETCH(QString, values);

    BoardPageHarness* p = freshPage();
    p->initBoard();
    p->clearRecorded();
    // raise returns true when the call reached CppCallback.
    QCOMPARE(p->experimental(QStringLiteral("test.raise(%1)").arg(args)).toBool(), true);
    const QJsonArray calls = p->recorded();
    QCOMPARE(calls.size(), 2);  // the raised call, then the hook's own answer
    QCOMPARE(typesOf(calls.at(0).toObject()), types);
    QCOMPARE(calls.at(0).toObject().value("args"), json(values.toUtf8().constData()));

    // Raised later, the same shape arrives after the hook's answer.
    p->clearRecorded();
    // With no arguments the script is "test.raiseAfter(50)". Otherwise a comma separates the 50 ms
    // delay from the arguments, for example "test.raiseAfter(50, 'callback')". The hook's answer
    // comes first, so the delayed call is at index 1.
    p->experimental(QStringLiteral("test.raiseAfter(50%1%2)").arg(args.isEmpty() ? "" : ", ", args));
    QVERIFY(p->waitForRecorded(2));
    QCOMPARE(typesOf(p->recorded().at(1).toObject()), types);
}

void TstBoardPageChannel::raiseRepeatedKeepsOrder()
{
    BoardPageHarness* p = freshPage();
    p->initBoard();
    p->clearRecorded();
    // Sends 500 copies of the template, replacing {i} with the index 0 to 499, including inside
    // the nested array, and returns the count.
    QCOMPARE(p->experimental("test.raiseRepeated(500, ['callback', 'SLX_SYNCDATA', 'n{i}', ['x{i}']])").toInt(), 500);
    const QJsonArray calls = p->recorded();
    // 501 calls: the 500 raised calls in index order, then the hook's own answer last.
    QCOMPARE(calls.size(), 501);
    for (int i = 0; i < 500; ++i) {
        const QJsonArray a = calls.at(i).toObject().value("args").toArray();
        QCOMPARE(a.at(2).toString(), QStringLiteral("n%1").arg(i));
        QCOMPARE(a.at(3).toArray().at(0).toString(), QStringLiteral("x%1").arg(i));
    }
}

void TstBoardPageChannel::answerHooksDelayWithholdAndMistype()
{
    BoardPageHarness* p = freshPage();
    p->initBoard();

    // Late: nothing within the library's wait, the right answer afterwards.
    QCOMPARE(p->experimental("test.setAnswer('GetToolType', {mode: 'late', delayMs: 800})").toBool(), true);
    QElapsedTimer timer;
    timer.start();
    const int from = p->recordedCount();
    QVERIFY(p->getter("getToolType()", "GetToolType", true, 500).isEmpty());
    // Counts GetToolType answers recorded since from, so answers from before this step are
    // ignored.
    auto toolAnswers = [&] {
        int n = 0;
        const QJsonArray calls = p->recorded();
        for (int i = from; i < calls.size(); ++i)
            n += calls.at(i).toObject().value("args").toArray().at(1).toString() == QLatin1String("GetToolType");
        return n;
    };
    // Exactly one late answer must arrive, never two, within testsupport::kWaitLimitMs.
    QTRY_COMPARE_WITH_TIMEOUT(toolAnswers(), 1, testsupport::kWaitLimitMs);
    // The answer must not come early. The 700 ms bound sits below the 800 ms delay to allow for
    // timer imprecision.
    QVERIFY(timer.elapsed() >= 700);
    // Resets every answer hook, so the next step starts from normal answers.
    p->experimental("test.clearAnswers()");

    // Never: no answer at all.
    p->experimental("test.setAnswer('IsDrawEnable', {mode: 'never'})");
    // With the never mode there is no answer even after 1200 ms. After clearAnswers, the usual
    // bool answer returns.
    QVERIFY(p->getter("isDrawEnable()", "IsDrawEnable", true, 1200).isEmpty());
    p->experimental("test.clearAnswers()");
    QCOMPARE(typesOf(p->getter("isDrawEnable()", "IsDrawEnable", true)).value(2), QStringLiteral("bool"));

    // Wrong type, chosen by the page or given.
    struct Mistyped {
        const char *call, *method, *type;
    };
    // Without a given value the page picks the wrong type itself. Each row lists the type
    // expected: an int getter answers double, a bool answers int, a string answers int, a list
    // answers string and a dict answers string.
    const Mistyped rows[] = {{"getToolType()", "GetToolType", "double"},
                             {"isDrawEnable()", "IsDrawEnable", "int"},
                             {"getTextFamily()", "GetTextFamily", "int"},
                             {"getBoardList()", "GetBoardList", "string"},
                             {"getFileInfo('#DEFAULT')", "GetFileInfo", "string"}};
    for (const Mistyped& row : rows) {
        p->experimental(QStringLiteral("test.setAnswer('%1', {mode: 'wrongType'})").arg(row.method));
        const bool layout = QString::fromLatin1(row.call).endsWith(QLatin1String("()"));
        QCOMPARE(typesOf(p->getter(row.call, row.method, layout)).value(2), QString::fromLatin1(row.type));
    }
    // A given value is sent as is, so '30' arrives as the text 30 instead of an int.
    p->experimental("test.setAnswer('GetBrushThin', {mode: 'wrongType', value: '30'})");
    QCOMPARE(p->getter("getBrushThin()", "GetBrushThin", true).value("args").toArray().at(2).toString(),
             QStringLiteral("30"));

    // Twice, for a limited number of answers; then back to normal.
    p->experimental("test.clearAnswers()");
    // twice with times 1: the first getter gets the real answer 100 and then a second answer 7.
    // After that the hook is spent.
    p->experimental("test.setAnswer('GetBrushThin', {mode: 'twice', value: 7, times: 1})");
    int before = p->recordedCount();
    p->getter("getBrushThin()", "GetBrushThin", true);
    QJsonArray calls = p->recorded();
    QCOMPARE(calls.size() - before, 2);
    QCOMPARE(calls.at(before).toObject().value("args").toArray().at(2).toInt(), 100);
    QCOMPARE(calls.at(before + 1).toObject().value("args").toArray().at(2).toInt(), 7);
    before = p->recordedCount();
    p->getter("getBrushThin()", "GetBrushThin", true);
    // Leaves time for a stray second answer to arrive before counting. Only one may have arrived.
    pause(100);
    QCOMPARE(p->recordedCount() - before, 1);

    // Events are never touched by the answer hooks.
    p->experimental("test.setAnswer('SLX_INIT', {mode: 'never'})");
    p->clearRecorded();
    p->initBoard();
    QCOMPARE(p->recorded().at(0).toObject().value("args").toArray().at(1).toString(), QStringLiteral("SLX_INIT"));
}

void TstBoardPageChannel::answerHookSparesItsOwnAnswer()
{
    BoardPageHarness* p = freshPage();
    p->initBoard();
    // The setAnswer call itself travels as CallExperimentalAPI, yet its own answer is spared and
    // returns true. The times-1 hook then swallows only the next one.
    QCOMPARE(p->experimental("test.setAnswer('CallExperimentalAPI', {mode: 'never', times: 1})").toBool(), true);
    // The withheld answer leaves Null after the 800 ms wait. The call after it finds the hook
    // spent and gets 100.
    QCOMPARE(p->experimental("getBoardScale()", 800), QJsonValue(QJsonValue::Null));
    QCOMPARE(p->experimental("getBoardScale()").toInt(), 100);
}

void TstBoardPageChannel::worksWithoutCppCallback()
{
    BoardPageHarness* p = freshPage(false);
    // Without the recorder, the page still provides a CppCallback function, so the library's
    // scripts can call it.
    QCOMPARE(p->evaluate("typeof CppCallback").toString(), QStringLiteral("function"));
    p->initBoard();
    p->run("board.setToolType(1); board.setBrushThin(40);");
    QCOMPARE(p->evaluate("board.getToolType()").toInt(), 1);
    // Commands, getters and drawing work directly on board. raise returns false because no host
    // callback is present, and state() reports that.
    QCOMPARE(p->evaluate("board.test.draw([[0.1, 0.1], [0.5, 0.5]])").toBool(), true);
    QCOMPARE(p->evaluate("board.addBoard('')").toString().isEmpty(), false);
    QCOMPARE(p->evaluate("board.test.raise('callback', 'SLX_INIT')").toBool(), false);
    QCOMPARE(p->evaluate("board.test.state().hasCppCallback").toBool(), false);
    // The getter script form still runs: CppCallback is a harmless no-op.
    p->run("var ret = this.board.getToolType();CppCallback('result', 'GetToolType', ret);");
    // Two boards: #DEFAULT plus the one added above.
    QCOMPARE(p->evaluate("board.getBoardList().length").toInt(), 2);

    // A CppCallback assigned later becomes the one the page calls.
    p->run("window.__late = []; window.CppCallback = function () { window.__late.push([].slice.call(arguments)); };");
    p->run("board.test.raise('callback', 'SLX_WARNING', 2, 'w');");
    QCOMPARE(p->evaluate("window.__late"), json(R"J([["callback","SLX_WARNING",2,"w"]])J"));
}

// A CppCallback that cannot be replaced: events and answers still flow, only
// the answer hooks are off, and the page says so.
void TstBoardPageChannel::lockedCppCallbackStillCarriesEvents()
{
    // Events and getter answers still reach the recorder even though the callback is locked.
    BoardPageHarness* p = freshPage(true, true);
    p->initBoard();
    QCOMPARE(p->recorded().at(0).toObject().value("args").toArray().at(1).toString(), QStringLiteral("SLX_INIT"));
    QCOMPARE(p->getter("getBrushThin()", "GetBrushThin", true).value("args").toArray().at(2).toInt(), 100);
    // Answer hooks cannot be installed: setAnswer returns false and state reports interposed as
    // false. raise still returns true, and the console explains that the callback cannot be
    // interposed.
    QCOMPARE(p->experimental("test.setAnswer('GetBrushThin', {mode: 'never'})").toBool(), false);
    QCOMPARE(p->experimental("test.state().interposed").toBool(), false);
    QCOMPARE(p->experimental("test.raise('callback', 'SLX_WARNING', 1, 'w')").toBool(), true);
    QVERIFY(p->consoleLines().join('\n').contains(QLatin1String("cannot be interposed")));
}

// Provides main, which runs every slot of the class. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TstBoardPageChannel)
#include "tst_board_page_channel.moc"
