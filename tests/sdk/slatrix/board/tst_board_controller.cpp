// A controller on the school stand-in's board page in the real engine: start-up
// to onSLXInit, getters (answers, time-outs, late and mistyped answers), the
// commands as the page's call log sees them, local files, board events in order,
// the reader's checks end to end, load failures and letting go early.

#include "../channel/RecordingCallback.h"

#include "ProcessTable.h"
#include "SchoolStandin.h"
#include "Slatrix.h"
#include "SlatrixModule.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <unistd.h>

namespace {

const QString kPagePath = QStringLiteral("/expert_zp/vexa/board/2.2.1/Slatrix_Win_Linux.html");

// Removes a callback at the end of a scope, so a test that stops early never
// leaves a dangling callback behind.
class RemoveAtExit {
public:
    RemoveAtExit(SlatrixController* controller, SlatrixCallback* callback)
        : controller_(controller),
          callback_(callback)
    {
    }
    // Copying is deleted, so only one object removes a given callback.
    ~RemoveAtExit() { controller_->RemoveCallback(callback_); }
    RemoveAtExit(const RemoveAtExit&) = delete;
    RemoveAtExit& operator=(const RemoveAtExit&) = delete;

private:
    SlatrixController* controller_;
    SlatrixCallback* callback_;
};

// A second controller with its own callback, let go at the end of the scope.
class ScopedController {
public:
    // The callback is added only if creation succeeded. Callers check get() before using the
    // controller.
    explicit ScopedController(SlatrixCallback* callback) : controller_(CreateSlatrixController(false))
    {
        if (controller_)
            controller_->AddCallback(callback);
    }
    // DestroySlatrixController takes the pointer's address so it can set it to null, as the tests
    // check after their own destroy calls.
    ~ScopedController() { DestroySlatrixController(&controller_); }
    ScopedController(const ScopedController&) = delete;
    ScopedController& operator=(const ScopedController&) = delete;
    SlatrixController* operator->() const { return controller_; }
    SlatrixController* get() const { return controller_; }

private:
    SlatrixController* controller_;
};

using Command = std::function<void(SlatrixController*)>;

// One command under test: the row tag, a call on the controller, the page function expected to
// receive it, and the arguments it should receive as compact JSON.
struct CommandRow {
    const char* name;
    Command call;
    const char* jsName;
    const char* args;  // JSON array of the arguments the page received
};

const std::vector<CommandRow>& CommandRows()
{
    // A function-local static, built once on first use and shared by the _data method and the
    // test.
    static const std::vector<CommandRow> rows = {
        {"SetDataSyncEnable", [](SlatrixController* c) { c->SetDataSyncEnable(false); }, "setDataSyncEnable",
         "[false]"},
        {"SetDrawEnable", [](SlatrixController* c) { c->SetDrawEnable(true); }, "setDrawEnable", "[true]"},
        {"SetGlobalBackgroundColor",
         [](SlatrixController* c) {
             // Colour channels are sent as an "rgba" string with alpha divided by 255 and printed
             // with six decimals: 128 becomes 0.501961, and 255 becomes 1.000000.
             c->SetGlobalBackgroundColor({0, 0, 0, 128});
         },
         "setGlobalBackgroundColor", "[\"rgba(0, 0, 0, 0.501961)\"]"},
        {"SetBackgroundColor",
         [](SlatrixController* c) {
             c->SetBackgroundColor({10, 20, 30, 255});
         },
         "setBackgroundColor", "[\"rgba(10, 20, 30, 1.000000)\"]"},
        {"SetToolType", [](SlatrixController* c) { c->SetToolType(SLATRIX_TOOL_TYPE_LINE); }, "setToolType", "[4]"},
        {"SetBrushColor",
         [](SlatrixController* c) {
             c->SetBrushColor({255, 0, 0, 255});
         },
         "setBrushColor", "[\"rgba(255, 0, 0, 1.000000)\"]"},
        {"SetBrushThin", [](SlatrixController* c) { c->SetBrushThin(30); }, "setBrushThin", "[30]"},
        {"SetTextColor",
         [](SlatrixController* c) {
             c->SetTextColor({0, 0, 0, 255});
         },
         "setTextColor", "[\"rgba(0, 0, 0, 1.000000)\"]"},
        {"SetTextSize", [](SlatrixController* c) { c->SetTextSize(400); }, "setTextSize", "[400]"},
        {"SetTextStyle", [](SlatrixController* c) { c->SetTextStyle(static_cast<SlatrixTextStyle>(1)); },
         "setTextStyle", "[1]"},
        {"SetTextFamily", [](SlatrixController* c) { c->SetTextFamily("serif"); }, "setTextFamily", "[\"serif\"]"},
        {"Clear", [](SlatrixController* c) { c->Clear(false); }, "clear", "[false]"},
        {"SetBackgroundH5", [](SlatrixController* c) { c->SetBackgroundH5("http://h5.example/a"); }, "setBackgroundH5",
         "[\"http://h5.example/a\"]"},
        {"Undo", [](SlatrixController* c) { c->Undo(); }, "undo", "[]"},
        {"Redo", [](SlatrixController* c) { c->Redo(); }, "redo", "[]"},
        {"DeleteBoard", [](SlatrixController* c) { c->DeleteBoard("nope"); }, "deleteBoard", "[\"nope\"]"},
        {"PrevStep", [](SlatrixController* c) { c->PrevStep(); }, "prevStep", "[]"},
        {"NextStep", [](SlatrixController* c) { c->NextStep(); }, "nextStep", "[]"},
        {"PrevBoard", [](SlatrixController* c) { c->PrevBoard(true); }, "prevBoard", "[true]"},
        {"NextBoard", [](SlatrixController* c) { c->NextBoard(false); }, "nextBoard", "[false]"},
        {"GotoBoard", [](SlatrixController* c) { c->GotoBoard("b1", true); }, "gotoBoard", "[\"b1\",true]"},
        {"SetBoardRatio", [](SlatrixController* c) { c->SetBoardRatio("16:9"); }, "setBoardRatio", "[\"16:9\"]"},
        {"SetBoardScale", [](SlatrixController* c) { c->SetBoardScale(100); }, "setBoardScale", "[100]"},
        {"SetBoardContentFitMode",
         [](SlatrixController* c) { c->SetBoardContentFitMode(SLATRIX_CONTENT_FIT_MODE_DEFAULT); },
         "setBoardContentFitMode", "[0]"},
        {"AddH5PPTFile", [](SlatrixController* c) { c->AddH5PPTFile("http://ppt.example/1"); }, "addH5PPTFile",
         "[\"http://ppt.example/1\"]"},
        {"SwitchFile", [](SlatrixController* c) { c->SwitchFile("#DEFAULT"); }, "switchFile", "[\"#DEFAULT\"]"},
        {"ClearFileDraws", [](SlatrixController* c) { c->ClearFileDraws("#DEFAULT"); }, "clearFileDraws",
         "[\"#DEFAULT\"]"},
        {"DeleteFile", [](SlatrixController* c) { c->DeleteFile("nope"); }, "deleteFile", "[\"nope\"]"},
        {"AddSyncData", [](SlatrixController* c) { c->AddSyncData("[]\r\n"); }, "addSyncData", "[\"[]\"]"},
        {"Reset", [](SlatrixController* c) { c->Reset(); }, "reset", "[]"},
    };
    return rows;
}

}  // namespace

// All slots share one controller, set up once in initTestCase, whose events callback_ records.
// init() clears that record before each slot. Qt Test runs the slots in declaration order. Slots
// that change board state put back the brush thickness or call Reset before they end, so later
// slots start from known settings.
class TestBoardController : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(data_.isValid());
        qputenv("XDG_DATA_HOME", data_.path().toUtf8());
        QVERIFY(standin_.Start(0));
        qputenv("CLASSVUE_BOARD_PAGE_HOST", standin_.BaseUrl().toUtf8());
        logPath_ = data_.filePath(QStringLiteral("slatrix.log"));
        QVERIFY(SetSlatrixLogFilePath(logPath_.toUtf8().constData()));

        controller_ = CreateSlatrixController(false);
        QVERIFY(controller_);
        controller_->AddCallback(&callback_);
        SlatrixAuthParam auth;
        auth.sdkAppId = 1400000001;
        auth.userId = "student-1";
        auth.userSig = "signature-1";
        SlatrixInitParam param;
        param.imSyncEnable = false;
        controller_->Init(auth, 42, param);
        // Init returns before the page is ready. BoardStarted waits until the start-up events have
        // been recorded.
        QVERIFY(BoardStarted(callback_));
    }

    void cleanupTestCase()
    {
        DestroySlatrixController(&controller_);
        QVERIFY(!controller_);
    }

    void init() { callback_.calls.clear(); }

    void initReachesTheHostOnItsMainThread()
    {
        // allOnMainThread has stayed true since start-up, so every event delivered so far arrived
        // on the main thread.
        QVERIFY(callback_.allOnMainThread);
        const QJsonObject init = Experimental(QStringLiteral("test.initParams()")).toObject();
        QCOMPARE(init.value("classId").toInt(), 42);
        QCOMPARE(init.value("userId").toString(), QStringLiteral("student-1"));
        QCOMPARE(init.value("ratio").toString(), QStringLiteral("16:9"));
        QVERIFY(Experimental(QStringLiteral("test.checkUserSig('signature-1')")).toBool());
        // The page was loaded with the time suffix: "t=" and the Unix time of Init.
        const QVector<school::HttpRequest> requests = standin_.Http().Requests(kPagePath);
        QVERIFY(!requests.isEmpty());
        const QString query = requests.first().rawQuery;
        QVERIFY2(query.startsWith(QStringLiteral("t=")), qPrintable(query));
        // mid(2) skips the "t=" prefix. The remaining seconds must lie within 600 s of now, which
        // leaves room for a slow start.
        const qint64 loadedAt = query.mid(2).toLongLong();
        QVERIFY2(qAbs(QDateTime::currentSecsSinceEpoch() - loadedAt) < 600, qPrintable(query));
    }

    void gettersReadBackWhatCommandsSet()
    {
        // Reset first, so the getters read only what this slot sets.
        controller_->Reset();
        controller_->SetBrushColor({61, 147, 255, 255});
        controller_->SetToolType(SLATRIX_TOOL_TYPE_RECTANGLE);
        controller_->SetBrushThin(30);
        controller_->SetTextColor({1, 2, 3, 128});
        controller_->SetTextSize(500);
        controller_->SetTextStyle(static_cast<SlatrixTextStyle>(2));
        controller_->SetBoardRatio("4:3");
        controller_->SetBoardScale(150);
        controller_->SetBoardContentFitMode(static_cast<SlatrixContentFitMode>(1));
        controller_->SetDrawEnable(false);
        controller_->SetDataSyncEnable(false);
        controller_->SetGlobalBackgroundColor({9, 8, 7, 255});

        const SlatrixColor brush = controller_->GetBrushColor();
        QCOMPARE(QList<int>({brush.r, brush.g, brush.b, brush.a}), QList<int>({61, 147, 255, 255}));
        QCOMPARE(controller_->GetToolType(), SLATRIX_TOOL_TYPE_RECTANGLE);
        QCOMPARE(controller_->GetBrushThin(), 30u);
        const SlatrixColor text = controller_->GetTextColor();
        QCOMPARE(QList<int>({text.r, text.g, text.b, text.a}), QList<int>({1, 2, 3, 128}));
        QCOMPARE(controller_->GetTextSize(), 500u);
        QCOMPARE(int(controller_->GetTextStyle()), 2);
        QCOMPARE(QString::fromUtf8(controller_->GetBoardRatio()), QStringLiteral("4:3"));
        QCOMPARE(controller_->GetBoardScale(), 150u);
        QCOMPARE(int(controller_->GetBoardContentFitMode()), 1);
        QCOMPARE(controller_->IsDrawEnable(), false);
        QCOMPARE(controller_->IsDataSyncEnable(), false);
        const SlatrixColor global = controller_->GetGlobalBackgroundColor();
        QCOMPARE(QList<int>({global.r, global.g, global.b, global.a}), QList<int>({9, 8, 7, 255}));

        QCOMPARE(QString::fromUtf8(controller_->GetCurrentFile()), QStringLiteral("#DEFAULT"));
        // AddBoard with an empty id returns a generated board id, which becomes the current board.
        // The default board plus the added one give a count of 2.
        const QString added = QString::fromUtf8(controller_->AddBoard(""));
        QVERIFY(!added.isEmpty());
        QCOMPARE(QString::fromUtf8(controller_->GetCurrentBoard()), added);
        SlatrixList* boards = controller_->GetBoardList();
        QVERIFY(boards);
        QCOMPARE(boards->GetCount(), 2u);
        QCOMPARE(QString::fromUtf8(boards->Get(1)), added);
        // An index past the end reads back empty.
        QCOMPARE(QString::fromUtf8(boards->Get(5)), QString());
        // Lists handed out by the controller are given back with Release.
        boards->Release();
        SlatrixList* fileBoards = controller_->GetFileBoardList("#DEFAULT");
        QVERIFY(fileBoards);
        QCOMPARE(fileBoards->GetCount(), 2u);
        fileBoards->Release();
        const SlatrixFileInfo info = controller_->GetFileInfo("#DEFAULT");
        QCOMPARE(QString::fromUtf8(info.fid), QStringLiteral("#DEFAULT"));
        QCOMPARE(info.pageCount, 2);
        QVERIFY(info.boardInfoList);
        QCOMPARE(info.boardInfoList->GetCount(), 2u);
        SlatrixFileInfoList* files = controller_->GetFileInfoList();
        QVERIFY(files);
        QCOMPARE(files->GetCount(), 1u);
        QCOMPARE(QString::fromUtf8(files->Get(0).fid), QStringLiteral("#DEFAULT"));
        files->Release();
        // Reset again, so later slots do not see the added board or the changed settings.
        controller_->Reset();
    }

    void aTextReachesThePageAndComesBackUnchanged_data()
    {
        // The rows hold characters that must survive being placed into page script: quotes,
        // backslashes, line breaks, non-ASCII text and a closing script tag.
        QTest::addColumn<QString>("text");
        QTest::newRow("quote") << QStringLiteral("O'Neil");
        QTest::newRow("backslash") << QStringLiteral("C:\\fonts\\");
        QTest::newRow("line breaks") << QStringLiteral("a\r\nb\nc\r");
        QTest::newRow("mixed") << QStringLiteral("\\'\"\r\n\u5b8b\u4f53 </script>");
    }

    void aTextReachesThePageAndComesBackUnchanged()
    {
        QFETCH(QString, text);
        controller_->SetTextFamily(text.toUtf8().constData());
        QCOMPARE(QString::fromUtf8(controller_->GetTextFamily()), text);
    }

    void theCallLogSeesEachCommand_data()
    {
        QTest::addColumn<int>("index");
        // Each row carries only an index into CommandRows, because a std::function cannot be
        // stored in a test data column. The row tag is the command's name.
        for (size_t i = 0; i < CommandRows().size(); ++i)
            QTest::newRow(CommandRows()[i].name) << int(i);
    }

    void theCallLogSeesEachCommand()
    {
        QFETCH(int, index);
        const CommandRow& row = CommandRows()[index];
        // clearCallLog returns a sequence number, and callLog(from) returns the entries made after
        // it. Exactly one entry means each command becomes a single page call.
        const int from = Experimental(QStringLiteral("test.clearCallLog()")).toInt();
        row.call(controller_);
        const QJsonArray log = Experimental(QStringLiteral("test.callLog(%1)").arg(from)).toArray();
        QCOMPARE(log.size(), 1);
        const QJsonObject entry = log.at(0).toObject();
        QCOMPARE(entry.value("name").toString(), QString::fromUtf8(row.jsName));
        QCOMPARE(QString::fromUtf8(QJsonDocument(entry.value("args").toArray()).toJson(QJsonDocument::Compact)),
                 QString::fromUtf8(row.args));
        QCOMPARE(entry.value("url").toString(), QStringLiteral("board://") + row.jsName);
    }

    void aGetterThatIsNeverAnsweredTimesOut()
    {
        // The page leaves the next GetTextFamily call unanswered, once.
        QVERIFY(Experimental(QStringLiteral("test.setAnswer('GetTextFamily', {mode: 'never', times: 1})")).toBool());
        // Taking the log size first lets LogSince read only the lines written during this slot.
        const qint64 logSize = QFileInfo(logPath_).size();
        QElapsedTimer timer;
        timer.start();
        const char* family = controller_->GetTextFamily();
        const qint64 elapsed = timer.elapsed();
        QVERIFY(family);
        QCOMPARE(QString::fromUtf8(family), QString());
        // The text getters wait 500 ms. The window from 495 to 1500 ms allows timer rounding and a
        // loaded machine. On time-out the getter returns an empty string, not null.
        QVERIFY2(elapsed >= 495 && elapsed < 1500, qPrintable(QString::number(elapsed)));
        // The time-out line may be written after the getter returns, so this check polls.
        QTRY_VERIFY(LogSince(logSize).contains("Call GetTextFamily Timeout!"));

        // The list getters wait 1000 ms.
        QVERIFY(Experimental(QStringLiteral("test.setAnswer('GetBoardList', {mode: 'never', times: 1})")).toBool());
        timer.restart();
        // A list getter that times out returns null.
        QVERIFY(!controller_->GetBoardList());
        QVERIFY(timer.elapsed() >= 995);
    }

    void aLateAnswerIsDropped()
    {
        controller_->SetBrushThin(77);
        // The next GetBrushThin answer arrives 800 ms late, after the 500 ms wait has given up, so
        // that call returns 0.
        QVERIFY(Experimental(QStringLiteral("test.setAnswer('GetBrushThin', {mode: 'late', delayMs: 800, times: 1})"))
                    .toBool());
        QCOMPARE(controller_->GetBrushThin(), 0u);
        controller_->SetBrushThin(78);
        // The next call must get its own answer, 78, not the late 77.
        QCOMPARE(controller_->GetBrushThin(), 78u);
        QTest::qWait(800);
        // After the late answer has had time to arrive, it is still not taken by a later call.
        QCOMPARE(controller_->GetBrushThin(), 78u);
    }

    void anAnswerThatComesAfterItsTimeOutIsNotTakenByTheNextCall()
    {
        controller_->SetBrushThin(11);
        // Keeps the page busy for 1200 ms; this call gives up after 500 ms.
        controller_->CallExperimentalAPI(
            "test.state() && (function () { var end = Date.now() + 1200; while (Date.now() < end) {} })()");
        // Runs when the page is free again, after this call gave up at 1000 ms.
        QCOMPARE(controller_->GetBrushThin(), 0u);
        controller_->SetBrushThin(22);
        // The page answers the call above (11) and then this one (22) while this
        // one waits.
        QCOMPARE(controller_->GetBrushThin(), 22u);
        // A third read still gets 22, so no stale answer is left waiting for the next call.
        QCOMPARE(controller_->GetBrushThin(), 22u);
        controller_->SetBrushThin(30);
    }

    void anAnswerOfTheWrongTypeIsNotUsed()
    {
        const qint64 logSize = QFileInfo(logPath_).size();
        // The page answers the next IsDrawEnable call with a value of the wrong type. The getter
        // rejects it, logs why, waits out its time-out and returns false.
        QVERIFY(Experimental(QStringLiteral("test.setAnswer('IsDrawEnable', {mode: 'wrongType', times: 1})")).toBool());
        QCOMPARE(controller_->IsDrawEnable(), false);
        QTRY_VERIFY(LogSince(logSize).contains("OnProcessMessageReceived: wrong type, index 2 expect 2 received 3"));
        QVERIFY(LogSince(logSize).contains("Call IsDrawEnable Timeout!"));
    }

    void aSecondAnswerKeepsTheFirst()
    {
        controller_->SetBoardScale(120);
        // The page answers twice, sending 999 after the real value. The getter keeps the first
        // answer, 120, and the extra answer is not used by any later call.
        QVERIFY(Experimental(QStringLiteral("test.setAnswer('GetBoardScale', {mode: 'twice', value: 999, times: 1})"))
                    .toBool());
        QCOMPARE(controller_->GetBoardScale(), 120u);
        controller_->SetBoardScale(100);
    }

    void boardEventsArriveInOrderOnTheMainThread()
    {
        // Resetting the flag makes it cover only the events of this slot.
        callback_.allOnMainThread = true;
        // The answer may come after the wait on a slow machine; the events count.
        Experimental(QStringLiteral("test.raiseRepeated(500, ['callback', 'SLX_ADDFILE', 'f{i}'])"));
        QTRY_COMPARE_WITH_TIMEOUT(callback_.calls.size(), 500, 30000);
        for (int i = 0; i < 500; ++i)
            QCOMPARE(callback_.calls.at(i), QStringLiteral("addFile f%1").arg(i));
        QVERIFY(callback_.allOnMainThread);
    }

    void eventsKeepTheirOrderWhileGettersReadTheirAnswers()
    {
        // Page timers raise events while getters wait, and every fourth getter
        // raises events of its own before it answers. Whichever thread reads
        // them, the events arrive in the order raised, on the main thread, and
        // never from inside the getter call that waited while they came.
        callback_.allOnMainThread = true;
        controller_->SetBrushThin(7);
        QString timers;
        // Builds a chain of 120 raiseAfter calls. Call i fires after 1 + 3*i ms, so the first
        // fires at 1 ms and the last at 358 ms, while the loop below is busy in getters.
        for (int i = 0; i < 120; ++i)
            timers += QStringLiteral("%1test.raiseAfter(%2, 'callback', 'SLX_ADDFILE', 't%3')")
                          .arg(i ? " && this.board." : "")
                          .arg(1 + i * 3)
                          .arg(i);
        QVERIFY(Experimental(timers).toBool());
        int wrong = 0;
        int deliveredInsideACall = 0;
        int raisedByGetters = 0;
        QElapsedTimer timer;
        timer.start();
        // The loop runs for at least 600 ms and until all 120 timer events and every getter-raised
        // event have arrived. It fails after 30 s.
        for (int round = 1; timer.elapsed() < 600 || callback_.calls.size() < 120 + raisedByGetters; ++round) {
            QVERIFY2(timer.elapsed() < 30000, qPrintable(QString::number(callback_.calls.size())));
            // Every fourth round, up to 20 times, a hook raises three events and answers 3. The
            // events are tagged by their start: the second such call, for example, raises g3+0,
            // g3+1 and g3+2.
            if (raisedByGetters < 60 && round % 4 == 0) {
                const QString from = QString::number(raisedByGetters);
                const int before = callback_.calls.size();
                const QJsonValue answer = Experimental(
                    QStringLiteral("test.raiseRepeated(3, ['callback', 'SLX_ADDFILE', 'g%1+{i}'])").arg(from));
                // A growing record during the synchronous call means an event was delivered from
                // inside it, which the slot forbids.
                if (callback_.calls.size() != before)
                    ++deliveredInsideACall;
                if (answer.toInt() != 3)
                    ++wrong;
                raisedByGetters += 3;
            } else {
                const int before = callback_.calls.size();
                if (controller_->GetBrushThin() != 7)
                    ++wrong;
                if (callback_.calls.size() != before)
                    ++deliveredInsideACall;
            }
            // Events are delivered here, between calls, on the main thread.
            QCoreApplication::processEvents();
        }
        QCOMPARE(wrong, 0);
        QCOMPARE(deliveredInsideACall, 0);
        QStringList fromTimers;
        QStringList fromGetters;
        // Events are split by tag prefix. Each group must keep its own order, while the two groups
        // may interleave.
        for (const QString& call : callback_.calls)
            (call.startsWith(QLatin1String("addFile t")) ? fromTimers : fromGetters) << call;
        QStringList expectedTimers;
        for (int i = 0; i < 120; ++i)
            expectedTimers << QStringLiteral("addFile t%1").arg(i);
        QCOMPARE(fromTimers, expectedTimers);
        QStringList expectedGetters;
        for (int from = 0; from < raisedByGetters; from += 3) {
            for (int i = 0; i < 3; ++i)
                expectedGetters << QStringLiteral("addFile g%1+%2").arg(from).arg(i);
        }
        QCOMPARE(fromGetters, expectedGetters);
        QVERIFY(callback_.allOnMainThread);
    }

    void callbacksAddedOrRemovedDuringADeliveryCountFromTheNextEvent()
    {
        // "leaving" adds "late" and removes itself during the first event. Both changes apply only
        // from the second event on: "leaving" sees one event and "late" sees the other. The
        // RemoveAtExit guards take both off the controller even if a check fails, and before the
        // callbacks themselves are destroyed.
        RecordingCallback late;
        RecordingCallback leaving;
        RemoveAtExit removeLate(controller_, &late);
        RemoveAtExit removeLeaving(controller_, &leaving);
        controller_->AddCallback(&leaving);
        leaving.onCall = [&] {
            controller_->AddCallback(&late);
            controller_->RemoveCallback(&leaving);
        };
        Experimental(QStringLiteral("test.raise('callback', 'SLX_SWITCHFILE', 'one')"));
        Experimental(QStringLiteral("test.raise('callback', 'SLX_SWITCHFILE', 'two')"));
        QTRY_COMPARE(callback_.calls, QStringList({"switchFile one", "switchFile two"}));
        QCOMPARE(leaving.calls, QStringList{"switchFile one"});
        QCOMPARE(late.calls, QStringList{"switchFile two"});
    }

    void theReaderChecksWhatThePageSends_data()
    {
        // args is the raw argument list passed to the page's raise hook. call is the event record
        // expected, or empty if the event must be dropped. error is a log line expected, or empty.
        QTest::addColumn<QString>("args");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("error");
        QTest::newRow("error") << "'callback', 'SLX_ERROR', 3, 'page broke'"
                               << "error 3 page broke" << QString();
        QTest::newRow("error too short") << "'callback', 'SLX_ERROR', 3" << QString()
                                         << "OnProcessMessageReceived: wrong size, expect 4 received 3";
        // The fifth argument must be a fraction: 12.9 is accepted and recorded truncated to 12,
        // while a whole 12 is refused with a log line.
        QTest::newRow("upload progress") << "'callback', 'SLX_FILEUPLOADPROGRESS', 10, 100, 12.9, null, 'p'"
                                         << "uploadProgress p 10 100 12" << QString();
        QTest::newRow("upload progress int")
            << "'callback', 'SLX_FILEUPLOADPROGRESS', 10, 100, 12, null, 'p'" << QString()
            << "OnProcessMessageReceived: wrong type, index 4 expect 4 received 3";
        QTest::newRow("background at 2") << "'callback', 'SLX_SETBACKGROUNDIMAGE', 'u', 0"
                                         << "setBackgroundImage u" << QString();
        // A non-text entry in the board list is recorded as empty, so ['b1', 7] becomes [b1,].
        QTest::newRow("add board") << "'callback', 'SLX_ADDBOARD', ['b1', 7], 'f'"
                                   << "addBoard [b1,] f" << QString();
        // The record puts the last argument first: 2, 'm', 0, 'p5' becomes "p5 2 m".
        QTest::newRow("upload status") << "'callback', 'SLX_FILEUPLOADSTATUS', 2, 'm', 0, 'p5'"
                                       << "uploadStatus p5 2 m" << QString();
        QTest::newRow("kind not text") << "1, 'SLX_INIT'" << QString()
                                       << "OnProcessMessageReceived: wrong type, index 0 expect 5 received 3";
    }

    void theReaderChecksWhatThePageSends()
    {
        QFETCH(QString, args);
        QFETCH(QString, call);
        QFETCH(QString, error);
        const qint64 logSize = QFileInfo(logPath_).size();
        QVERIFY(Experimental(QStringLiteral("test.raise(%1)").arg(args)).toBool());
        // A marker event after the one under test: once it has arrived, the one
        // before it has been handled.
        Experimental(QStringLiteral("test.raise('callback', 'SLX_DELETEFILE', 'marker')"));
        QTRY_VERIFY(callback_.calls.contains(QStringLiteral("deleteFile marker")));
        QStringList expected;
        if (!call.isEmpty())
            expected << call;
        expected << QStringLiteral("deleteFile marker");
        // Exact equality also proves that a refused event produced no record at all.
        QCOMPARE(callback_.calls, expected);
        if (!error.isEmpty())
            QTRY_VERIFY(LogSince(logSize).contains(error.toUtf8()));
    }

    void addsLocalFilesAsDataAndOtherTextsAsTheyAre()
    {
        const QString path = data_.filePath(QStringLiteral("a.pdf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4 /Type /Page");
        file.close();

        int from = Experimental(QStringLiteral("test.clearCallLog()")).toInt();
        // A local path is read and sent as a base64 data URL, with the MIME type taken from the
        // extension, the file name as "name" and the full path as "userData".
        controller_->AddFile(path.toUtf8().constData());
        QJsonObject entry;
        // The page call can land after AddFile returns, so this polls. The assignment inside the
        // condition keeps the entry that was found.
        QTRY_VERIFY((entry = LastCall(from, "addFile")).size() > 0);
        const QJsonObject source = entry.value("args").toArray().at(0).toObject();
        QCOMPARE(source.value("data").toString(),
                 QStringLiteral("data:application/pdf;base64,") + QByteArray("%PDF-1.4 /Type /Page").toBase64());
        QCOMPARE(source.value("name").toString(), QStringLiteral("a.pdf"));
        QCOMPARE(source.value("userData").toString(), path);
        const QString addFileUrl = entry.value("url").toString();

        from = Experimental(QStringLiteral("test.clearCallLog()")).toInt();
        controller_->AddFile("http://files.example/b.pdf");
        QTRY_VERIFY((entry = LastCall(from, "addFile")).size() > 0);
        QCOMPARE(entry.value("args").toArray().at(0).toString(), QStringLiteral("http://files.example/b.pdf"));
        QTRY_VERIFY(
            callback_.calls.contains(QStringLiteral("uploadStatus http://files.example/b.pdf 2 File not fount")));

        from = Experimental(QStringLiteral("test.clearCallLog()")).toInt();
        // A local background image is converted the same way, and the second argument, 2, is
        // passed through unchanged.
        controller_->SetBackgroundImage(path.toUtf8().constData(), 2);
        QTRY_VERIFY((entry = LastCall(from, "setBackgroundImage")).size() > 0);
        QCOMPARE(entry.value("args").toArray().at(0).toObject().value("name").toString(), QStringLiteral("a.pdf"));
        QCOMPARE(entry.value("args").toArray().at(1).toInt(), 2);
        const QString backgroundUrl = entry.value("url").toString();
        // Reset removes the added file and background before later slots run.
        controller_->Reset();
        // The script URLs as the page sees them.
        QCOMPARE(addFileUrl, QStringLiteral("board://addFile"));
        QCOMPARE(backgroundUrl, QStringLiteral("board://setBackgroundImage"));
    }

    void withoutABrowserGettersAnswerAtOnce()
    {
        // This controller is never given Init, so it has no page. Its getters return empty
        // defaults at once, in under 100 ms, instead of waiting out their time-outs.
        SlatrixController* idle = CreateSlatrixController(false);
        QVERIFY(idle);
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!idle->GetTextFamily());
        QVERIFY(!idle->GetBoardList());
        QCOMPARE(idle->GetBrushThin(), 0u);
        QVERIFY(!idle->GetFileInfo("x").fid);
        QVERIFY(timer.elapsed() < 100);
        DestroySlatrixController(&idle);
        QVERIFY(!idle);
    }

    void aControllerKeepsWorkingWhenAnotherIsDestroyed()
    {
        // Reread guards against a getter time-out on a loaded machine, which would otherwise read
        // as a missing board.
        const QString board = Reread([this] { return QString::fromUtf8(controller_->GetCurrentBoard()); }, QString());
        QVERIFY(!board.isEmpty());
        {
            RecordingCallback second;
            ScopedController other(&second);
            QVERIFY(other.get());
            SlatrixInitParam param;
            param.imSyncEnable = false;
            // The second controller is started and then destroyed at the end of this block, before
            // the first controller is checked.
            other->Init(SlatrixAuthParam(), 3, param);
            QVERIFY(BoardStarted(second));
        }
        // The second browser's close went to the render process before anything
        // sent below, over the same connection.
        callback_.calls.clear();
        // Commands and getters.
        controller_->SetBrushThin(41);
        QCOMPARE(Reread([this] { return controller_->GetBrushThin(); }, 0u), 41u);
        QCOMPARE(Reread([this] { return QString::fromUtf8(controller_->GetCurrentBoard()); }, QString()), board);
        const QJsonObject state = Experimental(QStringLiteral("test.state()")).toObject();
        // The first page still has its callback hook after the other browser has closed.
        QVERIFY(state.value(QStringLiteral("hasCppCallback")).toBool());
        // Events.
        QVERIFY(Experimental(QStringLiteral("test.raise('callback', 'SLX_ADDFILE', 'after')")).toBool());
        QTRY_COMPARE(callback_.calls, QStringList{"addFile after"});
        controller_->SetBrushThin(30);
    }

    void eventsOfOnePageReachOnlyItsOwnController()
    {
        RecordingCallback second;
        ScopedController other(&second);
        QVERIFY(other.get());
        SlatrixInitParam param;
        param.imSyncEnable = false;
        other->Init(SlatrixAuthParam(), 2, param);
        QVERIFY(BoardStarted(second));
        second.calls.clear();
        callback_.calls.clear();

        // The first page raises an event after the second browser was made.
        Experimental(QStringLiteral("test.raise('callback', 'SLX_ADDH5PPTFILE', 'first')"));
        other->CallExperimentalAPI("test.raise('callback', 'SLX_ADDH5PPTFILE', 'second')");
        QTRY_VERIFY2(callback_.calls.size() + second.calls.size() >= 2,
                     qPrintable((callback_.calls + second.calls).join(QLatin1Char('|'))));
        // The extra wait gives a misrouted event time to show up in the wrong record.
        QTest::qWait(200);
        QCOMPARE(callback_.calls, QStringList{"addH5PPTFile first"});
        QCOMPARE(second.calls, QStringList{"addH5PPTFile second"});
        // Getters go to their own page too.
        other->SetBrushThin(222);
        controller_->SetBrushThin(111);
        // Different thickness values show that each getter reads its own page.
        QCOMPARE(other->GetBrushThin(), 222u);
        QCOMPARE(controller_->GetBrushThin(), 111u);
    }

    void aPageThatIsNotFoundNeverStartsTheBoard()
    {
        // Events of earlier commands on the first page have all arrived.
        Experimental(QStringLiteral("test.state()"));
        QTest::qWait(100);
        standin_.Http().FailWithStatus(kPagePath, 404);
        RecordingCallback callback;
        ScopedController controller(&callback);
        SlatrixInitParam param;
        param.imSyncEnable = false;
        const int before = standin_.Http().RequestCount(kPagePath);
        controller->Init(SlatrixAuthParam(), 1, param);
        // Waiting for the new request ensures the failed load actually happened. The 2 s after it
        // must bring no event to the callback.
        QVERIFY(standin_.Http().WaitForRequests(kPagePath, before + 1, 20000));
        QTest::qWait(2000);
        standin_.Http().ClearScript(kPagePath);
        QVERIFY2(callback.calls.isEmpty(), qPrintable(callback.calls.join(QLatin1Char('|'))));
    }

    void aPageThatCannotLoadReportsErrorOne()
    {
        // Nothing listens on this port.
        QTcpServer closed;
        // Port 0 picks a free port, and closing the server right away leaves nothing listening
        // there, so a connection to it is refused.
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const QString unreachable = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
        closed.close();
        SlatrixModule& module = SlatrixModule::Instance();
        const std::string base = module.PageBaseUrl();
        module.SetPageBaseUrl((unreachable + kPagePath).toStdString());

        RecordingCallback callback;
        ScopedController controller(&callback);
        SlatrixInitParam param;
        param.imSyncEnable = false;
        controller->Init(SlatrixAuthParam(), 1, param);
        module.SetPageBaseUrl(base);
        QTRY_VERIFY_WITH_TIMEOUT(!callback.calls.isEmpty(), testsupport::kWaitLimitMs);
        // The error text is the engine's name of the error.
        QCOMPARE(callback.calls.size(), 1);
        const QRegularExpression text(
            QStringLiteral("^error 1 Web board load failed with error (net::)?ERR_CONNECTION_REFUSED \\(-102\\)$"));
        // The error code is 1, and the text carries the engine's error name, with or without the
        // "net::" prefix.
        QVERIFY2(text.match(callback.calls.at(0)).hasMatch(), qPrintable(callback.calls.at(0)));
        QVERIFY(callback.allOnMainThread);
    }

    void lettingGoBeforeTheBrowserArrivesLeavesNothingBehind()
    {
        const QString board = Reread([this] { return QString::fromUtf8(controller_->GetCurrentBoard()); }, QString());
        QVERIFY(!board.isEmpty());
        // The child process list taken before the controller is created is compared after the
        // wait, so any process left behind would show.
        const QList<qint64> childrenBefore = testsupport::ChildProcessIds();
        RecordingCallback callback;
        SlatrixController* controller = CreateSlatrixController(false);
        controller->AddCallback(&callback);
        SlatrixInitParam param;
        param.imSyncEnable = false;
        controller->Init(SlatrixAuthParam(), 1, param);
        // The controller is destroyed right after Init, before its browser can exist. For 3 s
        // after that, no event may arrive and no child process may remain.
        DestroySlatrixController(&controller);
        QVERIFY(!controller);
        QTest::qWait(3000);
        QVERIFY(callback.calls.isEmpty());
        QCOMPARE(testsupport::ChildProcessIds(), childrenBefore);
        // The first controller still works.
        QCOMPARE(Reread([this] { return QString::fromUtf8(controller_->GetCurrentBoard()); }, QString()), board);
    }

private:
    // A read-only getter asked again a few times while it gives its time-out
    // value: a loaded machine can miss the 500 ms budget, which is not what the
    // callers test.
    template <class Read, class T>
    static T Reread(Read read, T timedOut)
    {
        // The getter is read at most five times, and a new read happens only while the value
        // equals the time-out value.
        T value = read();
        for (int attempt = 1; attempt < 5 && value == timedOut; ++attempt)
            value = read();
        return value;
    }

    // The page's answer to a hook expression, as JSON.
    // Reads the page through its test hooks. The read is a getter with the
    // system's 500 ms budget; on a loaded machine (parallel tests, sanitizer
    // build) it can miss that budget, which is not what these tests are about,
    // so an empty answer to a hook that only reads (or clears the log) is asked
    // again a few times; hooks with other effects are asked once.
    // Whether the page started: initBoard raises SLX_INIT and then the history's end,
    // so once the second has arrived no start-up event is still on its way.
    static bool BoardStarted(const RecordingCallback& callback)
    {
        // historyCompleted is the last start-up event. The wait gives up after
        // testsupport::kWaitLimitMs and then returns false.
        return QTest::qWaitFor([&] { return callback.calls.contains(QStringLiteral("historyCompleted")); },
                               testsupport::kWaitLimitMs);
    }

    QJsonValue Experimental(const QString& expression)
    {
        // Only hooks that read the page or clear its log are listed here. Any other hook is called
        // once, so its effects, such as raising events, never repeat.
        static const char* const kRepeatable[] = {"test.callLog(", "test.clearCallLog(", "test.state(",
                                                  "test.initParams(", "test.checkUserSig("};
        bool repeatable = false;
        for (const char* prefix : kRepeatable)
            repeatable = repeatable || expression.startsWith(QLatin1String(prefix));
        for (int attempt = 0; attempt < (repeatable ? 5 : 1); ++attempt) {
            const char* text = controller_->CallExperimentalAPI(expression.toUtf8().constData());
            // An empty or null answer counts as a missed time-out and is retried for listed hooks.
            if (text && *text) {
                // Wrapping the answer in brackets lets QJsonDocument parse scalar answers such as
                // true or 3, which it does not accept as a whole document.
                const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("[") + text + "]");
                return doc.array().at(0);
            }
        }
        // If no answer arrives, a null QJsonValue is returned, which reads as false, 0 or an empty
        // container.
        return QJsonValue();
    }

    // The page's last call log entry for name since the sequence number.
    QJsonObject LastCall(int fromSeq, const char* name)
    {
        const QJsonArray log = Experimental(QStringLiteral("test.callLog(%1)").arg(fromSeq)).toArray();
        // Scanning from the end returns the latest matching entry. If none matches, the result is
        // an empty object.
        for (int i = log.size() - 1; i >= 0; --i)
            if (log.at(i).toObject().value("name").toString() == QLatin1String(name))
                return log.at(i).toObject();
        return QJsonObject();
    }

    QByteArray LogSince(qint64 offset)
    {
        QFile log(logPath_);
        if (!log.open(QIODevice::ReadOnly))
            return QByteArray();
        // Reading from the saved offset returns only the log lines written since it was taken. A
        // log that cannot be opened reads as empty.
        log.seek(offset);
        return log.readAll();
    }

    // The temporary directory holds the engine's data directory, the log file and the test files,
    // and is removed with the fixture.
    QTemporaryDir data_;
    school::SchoolStandin standin_;
    QString logPath_;
    // This controller is shared by all slots. It is created in initTestCase and destroyed in
    // cleanupTestCase.
    SlatrixController* controller_ = nullptr;
    RecordingCallback callback_;
};

// Qt Test creates the application object and runs every slot in declaration order between
// initTestCase and cleanupTestCase.
QTEST_MAIN(TestBoardController)
#include "tst_board_controller.moc"
