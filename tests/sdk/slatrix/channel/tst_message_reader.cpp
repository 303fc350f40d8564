// The reader of the render process's "CppCallback" messages: shape checks with
// their ERROR lines, every board event row and every getter answer row.

#include "RecordingCallback.h"
#include "StderrCapture.h"

#include "SlatrixEngine.h"
#include "SlatrixEventDispatcher.h"
#include "SlatrixMessageReader.h"
#include "SlatrixPendingSlots.h"

#include <QtTest>

namespace {

using testsupport::StderrCapture;

// A message whose argument list is the JSON array text.
CefRefPtr<engine::CefProcessMessage> Message(const QByteArray& json, const char* name = "CppCallback")
{
    // The message is created under the given name, so a test can also build bodies with another
    // name, as ignoresOtherMessageNames does with "Other".
    CefRefPtr<engine::CefProcessMessage> message = engine::CefProcessMessage::Create(name);
    // The RFC parser mode reads the row's JSON strictly, and a row whose text is not a JSON array
    // stops the whole run through qFatal instead of feeding the reader a half-built message.
    CefRefPtr<CefValue> parsed = CefParseJSON(json.toStdString(), engine::JSON_PARSER_RFC);
    if (!parsed || parsed->GetType() != engine::VTYPE_LIST)
        qFatal("bad test JSON %s", json.constData());
    CefRefPtr<CefListValue> from = parsed->GetList();
    CefRefPtr<CefListValue> to = message->GetArgumentList();
    // Each top-level element becomes the argument at the same index, so a row's array maps index
    // for index onto what the reader checks; for example, ["callback", "SLX_INIT"] gives an
    // argument list of size 2.
    for (size_t i = 0; i < from->GetSize(); ++i)
        to->SetValue(i, from->GetValue(i));
    return message;
}

// The ERROR lines of the reader in a piece of log text.
QStringList ReaderErrors(const QByteArray& log)
{
    QStringList errors;
    for (const QByteArray& line : log.split('\n')) {
        // Only the text from the marker onward is kept, so whatever prefix the logger writes
        // before it does not matter and rows can state the ERROR line as fixed text.
        const int at = line.indexOf("OnProcessMessageReceived: ");
        // Lines without ":ERROR:" are skipped even if they carry the marker, so traces at other
        // levels never enter the comparison.
        if (at >= 0 && line.contains(":ERROR:"))
            errors << QString::fromUtf8(line.mid(at));
    }
    return errors;
}

}  // namespace

class TestMessageReader : public QObject {
    Q_OBJECT

private slots:
    // Qt runs init before every test function and before every data row, so each row starts with
    // an empty callback record, unarmed slots and a fresh reader.
    void init()
    {
        callback_ = RecordingCallback();
        dispatcher_ = std::make_unique<SlatrixEventDispatcher>(nullptr);
        slots_ = std::make_unique<SlatrixPendingSlots>();
        // The reader gets the dispatcher and the slots: board events go out through the
        // dispatcher, and getter answers go into the slots.
        reader_ = std::make_unique<SlatrixMessageReader>(*dispatcher_, *slots_);
        // Every event the dispatcher forwards ends up in callback_.calls as one text entry, which
        // the calls column compares.
        dispatcher_->AddCallback(&callback_);
    }

    void readsMessages_data()
    {
        // taken is what Read returns, error is the single ERROR line expected, and calls is the
        // callback records joined with '|'; an empty error or calls means none.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("calls");

        const QString none;
        // Shape of every message.
        QTest::newRow("empty list") << QByteArray("[]") << false
                                    << "OnProcessMessageReceived: wrong size, expect 1 received 0" << none;
        // In these ERROR lines the numbers after expect and received are the engine's value type
        // codes; here the kind is the integer 3, so 3 is reported against the 5 wanted for text.
        QTest::newRow("kind not text") << QByteArray("[3]") << false
                                       << "OnProcessMessageReceived: wrong type, index 0 expect 5 received 3" << none;
        // A message of an unknown kind is still claimed: Read returns true, logs no error and
        // calls nothing, and the same holds for unknown event and getter names below.
        QTest::newRow("unknown kind") << QByteArray("[\"other\", 1]") << true << none << none;
        // Size is checked before type, so a missing name reports wrong size and never a type
        // error.
        QTest::newRow("callback without name") << QByteArray("[\"callback\"]") << false
                                               << "OnProcessMessageReceived: wrong size, expect 2 received 1" << none;
        QTest::newRow("callback name not text")
            << QByteArray("[\"callback\", true]") << false
            << "OnProcessMessageReceived: wrong type, index 1 expect 5 received 2" << none;
        QTest::newRow("unknown event") << QByteArray("[\"callback\", \"SLX_NOTHING\", 1]") << true << none << none;
        QTest::newRow("result name not text")
            << QByteArray("[\"result\", null]") << false
            << "OnProcessMessageReceived: wrong type, index 1 expect 5 received 1" << none;
        QTest::newRow("unknown getter") << QByteArray("[\"result\", \"GetNothing\", 1]") << true << none << none;

        // Board events.
        QTest::newRow("error") << QByteArray("[\"callback\", \"SLX_ERROR\", 7, \"bad\"]") << true << none
                               << "error 7 bad";
        // Each event has its own minimum size; SLX_ERROR needs kind, name, code and message, four
        // entries in all, and gets three here.
        QTest::newRow("error too short") << QByteArray("[\"callback\", \"SLX_ERROR\", 7]") << false
                                         << "OnProcessMessageReceived: wrong size, expect 4 received 3" << none;
        QTest::newRow("error code not int")
            << QByteArray("[\"callback\", \"SLX_ERROR\", \"7\", \"bad\"]") << false
            << "OnProcessMessageReceived: wrong type, index 2 expect 3 received 5" << none;
        QTest::newRow("warning") << QByteArray("[\"callback\", \"SLX_WARNING\", 2, \"w\"]") << true << none
                                 << "warning 2 w";
        QTest::newRow("init") << QByteArray("[\"callback\", \"SLX_INIT\"]") << true << none << "init";
        // Entries past what an event needs are ignored, whatever their type.
        QTest::newRow("init with extra entries")
            << QByteArray("[\"callback\", \"SLX_INIT\", 1, [2], {}]") << true << none << "init";
        QTest::newRow("history completed")
            << QByteArray("[\"callback\", \"SLX_HISTROYDATA_SYNCCOMPLETED\"]") << true << none << "historyCompleted";
        QTest::newRow("sync data") << QByteArray("[\"callback\", \"SLX_SYNCDATA\", \"d\"]") << true << none
                                   << "syncData d";
        QTest::newRow("sync data not text")
            << QByteArray("[\"callback\", \"SLX_SYNCDATA\", {}]") << false
            << "OnProcessMessageReceived: wrong type, index 2 expect 5 received 7" << none;
        // Non-text ids inside the list are kept as empty entries, so ["b1", 7, "b2"] is recorded
        // as b1, an empty id and b2.
        QTest::newRow("add board") << QByteArray("[\"callback\", \"SLX_ADDBOARD\", [\"b1\", 7, \"b2\"], \"f\"]") << true
                                   << none << "addBoard [b1,,b2] f";
        QTest::newRow("add board ids not list")
            << QByteArray("[\"callback\", \"SLX_ADDBOARD\", \"b1\", \"f\"]") << false
            << "OnProcessMessageReceived: wrong type, index 2 expect 8 received 5" << none;
        QTest::newRow("delete board") << QByteArray("[\"callback\", \"SLX_DELETEBOARD\", [\"b1\"], \"f\"]") << true
                                      << none << "deleteBoard [b1] f";
        QTest::newRow("goto board") << QByteArray("[\"callback\", \"SLX_GOTOBOARD\", \"b\", \"f\"]") << true << none
                                    << "gotoBoard b f";
        QTest::newRow("goto board file not text")
            << QByteArray("[\"callback\", \"SLX_GOTOBOARD\", \"b\", 1]") << false
            << "OnProcessMessageReceived: wrong type, index 3 expect 5 received 3" << none;
        QTest::newRow("can undo") << QByteArray("[\"callback\", \"SLX_OPERATE_CANUNDO_STATUS_CHANGED\", true]") << true
                                  << none << "undo 1";
        QTest::newRow("can redo") << QByteArray("[\"callback\", \"SLX_OPERATE_CANREDO_STATUS_CHANGED\", false]") << true
                                  << none << "redo 0";
        QTest::newRow("can undo not bool")
            << QByteArray("[\"callback\", \"SLX_OPERATE_CANUNDO_STATUS_CHANGED\", 1]") << false
            << "OnProcessMessageReceived: wrong type, index 2 expect 2 received 3" << none;
        QTest::newRow("add file") << QByteArray("[\"callback\", \"SLX_ADDFILE\", \"f1\"]") << true << none
                                  << "addFile f1";
        QTest::newRow("add h5 file") << QByteArray("[\"callback\", \"SLX_ADDH5PPTFILE\", \"f2\"]") << true << none
                                     << "addH5PPTFile f2";
        QTest::newRow("delete file") << QByteArray("[\"callback\", \"SLX_DELETEFILE\", \"f3\"]") << true << none
                                     << "deleteFile f3";
        QTest::newRow("switch file") << QByteArray("[\"callback\", \"SLX_SWITCHFILE\", \"f4\"]") << true << none
                                     << "switchFile f4";
        QTest::newRow("switch file too short") << QByteArray("[\"callback\", \"SLX_SWITCHFILE\"]") << false
                                               << "OnProcessMessageReceived: wrong size, expect 3 received 2" << none;
        QTest::newRow("image status") << QByteArray("[\"callback\", \"SLX_IMAGE_STATUS_CHANGED\", 2, \"b\", \"u\"]")
                                      << true << none << "imageStatus b u 2";
        QTest::newRow("h5 status") << QByteArray("[\"callback\", \"SLX_H5BACKGROUND_STATUS_CHANGED\", 3, \"x\", \"y\"]")
                                   << true << none << "h5Status x y 3";
        QTest::newRow("h5 status too short")
            << QByteArray("[\"callback\", \"SLX_H5BACKGROUND_STATUS_CHANGED\", 3, \"x\"]") << false
            << "OnProcessMessageReceived: wrong size, expect 5 received 4" << none;
        // The image URL is taken from whichever of index 2 and index 3 holds text; when neither
        // does, the error names index 2.
        QTest::newRow("background image at 3") << QByteArray("[\"callback\", \"SLX_SETBACKGROUNDIMAGE\", 0, \"u\"]")
                                               << true << none << "setBackgroundImage u";
        QTest::newRow("background image at 2") << QByteArray("[\"callback\", \"SLX_SETBACKGROUNDIMAGE\", \"u\", 0]")
                                               << true << none << "setBackgroundImage u";
        QTest::newRow("background image both wrong")
            << QByteArray("[\"callback\", \"SLX_SETBACKGROUNDIMAGE\", 0, 0]") << false
            << "OnProcessMessageReceived: wrong type, index 2 expect 5 received 3" << none;
        // The percentage at index 4 is cut toward zero and clamped: 12.9 gives 12, -3.7 gives -3,
        // and 1e300 gives 2147483647, the int maximum.
        QTest::newRow("upload progress")
            << QByteArray("[\"callback\", \"SLX_FILEUPLOADPROGRESS\", 10, 100, 12.9, null, \"p\"]") << true << none
            << "uploadProgress p 10 100 12";
        QTest::newRow("upload progress negative")
            << QByteArray("[\"callback\", \"SLX_FILEUPLOADPROGRESS\", 1, 2, -3.7, 0, \"p\"]") << true << none
            << "uploadProgress p 1 2 -3";
        QTest::newRow("upload progress huge")
            << QByteArray("[\"callback\", \"SLX_FILEUPLOADPROGRESS\", 1, 2, 1e300, 0, \"p\"]") << true << none
            << "uploadProgress p 1 2 2147483647";
        // The check is on the value type and not the number, so an integer 12 is refused where the
        // double type 4 is expected.
        QTest::newRow("upload progress int at 4")
            << QByteArray("[\"callback\", \"SLX_FILEUPLOADPROGRESS\", 10, 100, 12, null, \"p\"]") << false
            << "OnProcessMessageReceived: wrong type, index 4 expect 4 received 3" << none;
        QTest::newRow("upload progress too short")
            << QByteArray("[\"callback\", \"SLX_FILEUPLOADPROGRESS\", 10, 100, 12.5, null]") << false
            << "OnProcessMessageReceived: wrong size, expect 7 received 6" << none;
        // The path comes from index 4 when it is text, otherwise from index 5; the record lists
        // path, code and then message.
        QTest::newRow("upload status path at 4")
            << QByteArray("[\"callback\", \"SLX_FILEUPLOADSTATUS\", 2, \"m\", \"p4\", \"p5\"]") << true << none
            << "uploadStatus p4 2 m";
        QTest::newRow("upload status path at 5")
            << QByteArray("[\"callback\", \"SLX_FILEUPLOADSTATUS\", 2, \"m\", 0, \"p5\"]") << true << none
            << "uploadStatus p5 2 m";
        QTest::newRow("upload status no path")
            << QByteArray("[\"callback\", \"SLX_FILEUPLOADSTATUS\", 2, \"m\", 0, 0]") << false
            << "OnProcessMessageReceived: wrong type, index 5 expect 5 received 3" << none;
        // The message at index 3 is checked before either path, so when both are wrong the error
        // names index 3.
        QTest::newRow("upload status message checked first")
            << QByteArray("[\"callback\", \"SLX_FILEUPLOADSTATUS\", 2, 3, 0, 0]") << false
            << "OnProcessMessageReceived: wrong type, index 3 expect 5 received 3" << none;

        // Answers are checked even when no getter waits for them.
        QTest::newRow("result too short") << QByteArray("[\"result\", \"IsDrawEnable\"]") << false
                                          << "OnProcessMessageReceived: wrong size, expect 3 received 2" << none;
        // IsDrawEnable's answer must be a bool, so an integer 1 is rejected and not read as true.
        QTest::newRow("result of wrong type")
            << QByteArray("[\"result\", \"IsDrawEnable\", 1]") << false
            << "OnProcessMessageReceived: wrong type, index 2 expect 2 received 3" << none;
        // A well-formed answer that no getter waits for is claimed and dropped without a log line
        // or call.
        QTest::newRow("result nobody waits for")
            << QByteArray("[\"result\", \"IsDrawEnable\", true]") << true << none << none;
    }

    void readsMessages()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, taken);
        QFETCH(QString, error);
        QFETCH(QString, calls);

        // Stderr is captured only around Read, so the ERROR lines compared are the ones this
        // single message produced.
        StderrCapture capture;
        const bool result = reader_->Read(Message(json));
        const QStringList errors = ReaderErrors(capture.Text());
        capture.Restore();

        QCOMPARE(result, taken);
        // An empty error column means no ERROR line at all; otherwise exactly that one line is
        // expected, so a second ERROR line also fails the row.
        QCOMPARE(errors, error.isEmpty() ? QStringList() : QStringList{error});
        QCOMPARE(callback_.calls.join(QLatin1Char('|')), calls);
    }

    void logsThePagesNamesWithTheirControlCharactersEscaped_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("event") << QByteArray("[\"callback\", \"SLX_X\\n[forged] \\u001b[31m\"]")
                               << QByteArray("Received callback: SLX_X\\n[forged] \\x1b[31m\n");
        // For an answer, a carriage return and a tab are written as \r and \t.
        QTest::newRow("answer") << QByteArray("[\"result\", \"GetX\\r\\tY\"]")
                                << QByteArray("Received result: GetX\\r\\tY\n");
    }

    void logsThePagesNamesWithTheirControlCharactersEscaped()
    {
        QFETCH(QByteArray, json);
        QFETCH(QByteArray, line);
        StderrCapture capture;
        reader_->Read(Message(json));
        const QByteArray text = capture.Text();
        capture.Restore();
        QVERIFY2(text.contains(line), text.constData());
        // A raw line feed would put "[forged]" at the start of its own line; this check catches
        // that even if the escaped form changes.
        QVERIFY(!text.contains("\n[forged]"));
    }

    void ignoresOtherMessageNames()
    {
        StderrCapture capture;
        // The body is a valid SLX_INIT event, but under another name Read declines it and logs
        // nothing under the reader's marker.
        QVERIFY(!reader_->Read(Message("[\"callback\", \"SLX_INIT\"]", "Other")));
        QVERIFY(!capture.Text().contains("OnProcessMessageReceived"));
        QVERIFY(callback_.calls.isEmpty());
    }

    void answersWaitingGetters()
    {
        SlatrixPendingSlots& s = *slots_;
        // Each Arm returns a future for one pending getter; all of them are armed before any Read
        // so that every answer finds its getter waiting.
        std::future<bool> drawEnable = s.isDrawEnable.Arm();
        std::future<SlatrixColor> brushColor = s.getBrushColor.Arm();
        std::future<SlatrixColor> textColor = s.getTextColor.Arm();
        std::future<int32_t> toolType = s.getToolType.Arm();
        std::future<uint32_t> brushThin = s.getBrushThin.Arm();
        std::future<std::string> family = s.getTextFamily.Arm();
        std::future<std::string> experimental = s.callExperimentalAPI.Arm();
        std::future<std::unique_ptr<SlatrixListImpl>> boards = s.getBoardList.Arm();

        QVERIFY(reader_->Read(Message("[\"result\", \"IsDrawEnable\", true]")));
        // The color answer is CSS rgba text, and alpha 1 is scaled to 255.
        QVERIFY(reader_->Read(Message("[\"result\", \"GetBrushColor\", \"rgba(61, 147, 255, 1)\"]")));
        // Only rgba text is read as a color; "#ff0000" still fulfils the promise, but with all
        // four components at 0, as the check below expects.
        QVERIFY(reader_->Read(Message("[\"result\", \"GetTextColor\", \"#ff0000\"]")));
        QVERIFY(reader_->Read(Message("[\"result\", \"GetToolType\", 4]")));
        QVERIFY(reader_->Read(Message("[\"result\", \"GetBrushThin\", 30]")));
        QVERIFY(reader_->Read(Message("[\"result\", \"GetTextFamily\", \"\xe5\xae\x8b\xe4\xbd\x93\"]")));
        QVERIFY(reader_->Read(Message("[\"result\", \"CallExperimentalAPI\", \"x\"]")));
        // The non-text 7 still counts as an entry and comes back as an empty string, so the list
        // has 2 entries.
        QVERIFY(reader_->Read(Message("[\"result\", \"GetBoardList\", [\"b1\", 7]]")));

        // Every Read above fulfilled its promise on this thread, so each get returns at once.
        QCOMPARE(drawEnable.get(), true);
        const SlatrixColor brush = brushColor.get();
        QCOMPARE(QList<int>({brush.r, brush.g, brush.b, brush.a}), QList<int>({61, 147, 255, 255}));
        const SlatrixColor text = textColor.get();
        QCOMPARE(QList<int>({text.r, text.g, text.b, text.a}), QList<int>({0, 0, 0, 0}));
        QCOMPARE(toolType.get(), 4);
        QCOMPARE(brushThin.get(), 30u);
        QCOMPARE(QString::fromStdString(family.get()), QString::fromUtf8("\xe5\xae\x8b\xe4\xbd\x93"));
        // The experimental answer is handed back as JSON text, so the string x arrives with its
        // quotes.
        QCOMPARE(QString::fromStdString(experimental.get()), QStringLiteral("\"x\""));
        std::unique_ptr<SlatrixListImpl> list = boards.get();
        QCOMPARE(list->GetCount(), 2u);
        QCOMPARE(QString::fromUtf8(list->Get(0)), QStringLiteral("b1"));
        QCOMPARE(QString::fromUtf8(list->Get(1)), QString());
    }

    void writesExperimentalAnswersAsJson_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("null") << QByteArray("null") << "null";
        QTest::newRow("int") << QByteArray("3") << "3";
        QTest::newRow("bool") << QByteArray("false") << "false";
        // Object keys come out sorted and without spaces, so keys b then a are written as a then
        // b.
        QTest::newRow("object") << QByteArray("{\"b\":1,\"a\":[true]}") << "{\"a\":[true],\"b\":1}";
    }

    void writesExperimentalAnswersAsJson()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, text);
        std::future<std::string> answer = slots_->callExperimentalAPI.Arm();
        QVERIFY(reader_->Read(Message("[\"result\", \"CallExperimentalAPI\", " + value + "]")));
        QCOMPARE(QString::fromStdString(answer.get()), text);
    }

    void fillsTheStoredFileInfo()
    {
        // GetFileInfo's future only reports that the answer arrived; the parsed data is stored in
        // slots_->fileInfo and read back through ToFileInfo.
        std::future<bool> answered = slots_->getFileInfo.Arm();
        QVERIFY(reader_->Read(
            Message("[\"result\", \"GetFileInfo\", {\"fid\": \"f1\", \"title\": \"T\", \"downloadURL\": \"http://d\","
                    " \"currentPageIndex\": 2, \"pageCount\": 5, \"boardInfoList\": [{\"boardId\": \"b1\","
                    " \"backgroundUrl\": \"u\", \"backgroundColor\": \"rgba(1, 2, 3, 1)\"}]}]")));
        QVERIFY(answered.get());
        SlatrixFileInfo info = slots_->fileInfo.ToFileInfo();
        QCOMPARE(QString::fromUtf8(info.fid), QStringLiteral("f1"));
        QCOMPARE(info.pageCount, 5);
        QCOMPARE(info.boardInfoList->GetCount(), 1u);
        // The backgroundColor rgba(1, 2, 3, 1) gives a blue component of 3.
        QCOMPARE(info.boardInfoList->Get(0).backgroundColor.b, uint8_t(3));

        std::future<std::unique_ptr<SlatrixFileInfoListImpl>> infos = slots_->getFileInfoList.Arm();
        // Entries that are not objects, like the 3 here, are skipped and not kept as blanks, so
        // the list has 2 entries and index 1 is fid b.
        QVERIFY(reader_->Read(Message("[\"result\", \"GetFileInfoList\", [{\"fid\": \"a\"}, 3, {\"fid\": \"b\"}]]")));
        std::unique_ptr<SlatrixFileInfoListImpl> list = infos.get();
        QCOMPARE(list->GetCount(), 2u);
        QCOMPARE(QString::fromUtf8(list->Get(1).fid), QStringLiteral("b"));
    }

    void fulfilsAPromiseOnce()
    {
        std::future<uint32_t> scale = slots_->getBoardScale.Arm();
        // Only the first answer fills the promise; the second is still claimed, but its 200 is
        // dropped.
        QVERIFY(reader_->Read(Message("[\"result\", \"GetBoardScale\", 100]")));
        QVERIFY(reader_->Read(Message("[\"result\", \"GetBoardScale\", 200]")));
        QCOMPARE(scale.get(), 100u);

        // After the wait is over, answers are dropped.
        slots_->getBoardScale.Disarm();
        QVERIFY(reader_->Read(Message("[\"result\", \"GetBoardScale\", 300]")));
        // A fresh Arm starts a new promise that the dropped 300 did not fill, so a zero-length
        // wait times out.
        std::future<uint32_t> next = slots_->getBoardScale.Arm();
        QCOMPARE(next.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    }

    void aTaggedGetterTakesOnlyTheAnswerToItsOwnScript()
    {
        // Arm(8) ties the wait to script tag 8, so only an answer carrying that tag fulfils it.
        std::future<uint32_t> scale = slots_->getBoardScale.Arm(8);
        auto tagged = [](const QByteArray& json, uint32_t tag) {
            CefRefPtr<engine::CefProcessMessage> message = Message(json);
            message->SetScriptTag(tag);
            return message;
        };
        // The late answer to an earlier call, and one the page sent outside any script.
        QVERIFY(reader_->Read(tagged("[\"result\", \"GetBoardScale\", 100]", 7)));
        // Tag 0, the tag of an answer sent outside any script, is treated like any other wrong
        // tag.
        QVERIFY(reader_->Read(tagged("[\"result\", \"GetBoardScale\", 150]", 0)));
        QCOMPARE(scale.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
        QVERIFY(reader_->Read(tagged("[\"result\", \"GetBoardScale\", 200]", 8)));
        QCOMPARE(scale.get(), 200u);
        slots_->getBoardScale.Disarm();
    }

    void leavesAnswersOfTheWrongTypeUnused()
    {
        std::future<int32_t> tool = slots_->getToolType.Arm();
        // 1.5 is a double where an integer is wanted, so Read returns false and the promise stays
        // unfilled instead of receiving a truncated 1.
        QVERIFY(!reader_->Read(Message("[\"result\", \"GetToolType\", 1.5]")));
        QCOMPARE(tool.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    }

private:
    // callback_ is declared first and reader_ last, so members are destroyed in this order: the
    // reader, then the slots and the dispatcher it was given, then the callback the dispatcher
    // points to.
    RecordingCallback callback_;
    std::unique_ptr<SlatrixEventDispatcher> dispatcher_;
    std::unique_ptr<SlatrixPendingSlots> slots_;
    std::unique_ptr<SlatrixMessageReader> reader_;
};

QTEST_GUILESS_MAIN(TestMessageReader)
#include "tst_message_reader.moc"
