// The IM channel on its own, signed in to the classroom service as a student of a
// class group whose teacher is driven from the service's control side: what it
// sends, which received messages it feeds (real deliveries and texts handed to the
// receive function), loading failures, and nothing fed after it is gone.

#include "NuvixApi.h"
#include "SchoolStandin.h"
#include "SlatrixImChannel.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <string>
#include <vector>

namespace {

// The channel signs in as kStudent, and kTeacher sends everything the channel is expected to feed.
// A text whose sender is kStudent is the channel's own and is never fed.
const std::string kTeacher = "31000";
const std::string kStudent = "31001";
// kGroup is kClassId written as decimal text. kOtherGroup is a second group the student also
// joins, so its deliveries reach the library but must not be fed.
const std::string kGroup = "1301";
const std::string kOtherGroup = "1302";
constexpr uint32_t kClassId = 1301;

// What the channel fed, in order.
class Feed : public SlatrixImChannel::Receiver {
public:
    // An element with no data is appended as an empty string, which the "board element without
    // data" row expects.
    void TakeSyncData(const std::string& data) override { texts << QString::fromStdString(data); }
    QStringList texts;
};

// Builds a message body holding one custom element (elem_type 3) tagged QVWhiteBoardExt, the kind
// the channel feeds. The data goes in as a JSON string value, so any quotes in it come out
// escaped.
std::string BoardMessage(const std::string& data)
{
    return QJsonDocument(QJsonObject{{"message_elem_array",
                                      QJsonArray{QJsonObject{{"elem_type", 3},
                                                             {"custom_elem_ext", "QVWhiteBoardExt"},
                                                             {"custom_elem_data", QString::fromStdString(data)}}}}})
        .toJson(QJsonDocument::Compact)
        .toStdString();
}

// The completion callback for ZOLLogin and ZOLLogout stores the result code in the int behind
// userData. Callers start that int at -1 and wait for 0, and the int outlives the call because the
// caller waits for the result.
void Completed(int32_t code, const char*, const char*, void* userData)
{
    *static_cast<int*>(userData) = code;
}

}  // namespace

// init and cleanup wrap every test function, so each row gets a new standin service, a fresh
// library initialisation and a fresh student login.
class ImChannelTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void feedsBoardElementsOfItsGroupOnly_data();
    void feedsBoardElementsOfItsGroupOnly();
    void skipsMalformedAndForeignTexts_data();
    void skipsMalformedAndForeignTexts();
    void sendsTheBoardMessageToTheGroup_data();
    void sendsTheBoardMessageToTheGroup();
    void sendFailsWhenTheLibraryRefuses_data();
    void sendFailsWhenTheLibraryRefuses();
    void notReadyWithoutTheLibrary_data();
    void notReadyWithoutTheLibrary();
    void nothingFedOnceDetachedOrGone();

private:
    // Gives the soname with an empty second member. notReadyWithoutTheLibrary puts a folder path
    // in that member instead.
    SlatrixImChannel::Library Library() const { return {"libnuvix.so", std::string()}; }
    // Sends one board element from the teacher and waits until feed has it, so that
    // everything the teacher sent before has been delivered.
    bool Flush(Feed& feed, const std::string& marker, const std::string& group = kGroup);

    // Holds the library's log and config paths. It is made once for the test object and reused by
    // every init.
    QTemporaryDir dir_;
    std::unique_ptr<school::SchoolStandin> standin_;
    // True from a successful ZOLInit until ZOLUninit has been called. A test that uninitialises
    // the library itself clears it, so cleanup does not call ZOLUninit a second time.
    bool nuvixUp_ = false;
};

void ImChannelTest::init()
{
    standin_ = std::make_unique<school::SchoolStandin>();
    QVERIFY(standin_->Start());
    // The address is exported before ZOLInit and before any channel exists, so each run points at
    // its own standin.
    qputenv("CLASSVUE_CLASSROOM_ADDRESS", standin_->ClassroomAddress().toUtf8());
    classroom::ClassroomService& service = standin_->Classroom();
    service.SignIn(kTeacher);
    QCOMPARE(service.CreateGroup(kTeacher, kGroup), 0);
    QCOMPARE(service.CreateGroup(kTeacher, kOtherGroup), 0);

    // Both config paths point at the same file inside dir_.
    const QByteArray config = QJsonDocument(QJsonObject{{"sdk_config_log_file_path", dir_.filePath("log")},
                                                        {"sdk_config_config_file_path", dir_.filePath("log")}})
                                  .toJson(QJsonDocument::Compact);
    // nuvixUp_ is set only after this returns 0, because a failed QCOMPARE leaves init at once and
    // cleanup must then skip ZOLUninit.
    QCOMPARE(ZOLInit(static_cast<uint64_t>(service.SdkAppId()), config.constData()), 0);
    nuvixUp_ = true;
    int login = -1;
    const std::string sig = service.MakeUserSig(kStudent);
    // A return of 0 only means the login was accepted. The outcome arrives later through
    // Completed, which QTRY_COMPARE waits for.
    QCOMPARE(ZOLLogin(kStudent.c_str(), sig.c_str(), &Completed, &login), 0);
    QTRY_COMPARE(login, 0);
    // The student joins both groups after logging in, so the deliveries from either group reach
    // this client.
    QCOMPARE(service.JoinGroup(kStudent, kGroup), 0);
    QCOMPARE(service.JoinGroup(kStudent, kOtherGroup), 0);
}

void ImChannelTest::cleanup()
{
    // The library is stopped before the standin service is reset.
    if (nuvixUp_)
        ZOLUninit();
    nuvixUp_ = false;
    standin_.reset();
}

bool ImChannelTest::Flush(Feed& feed, const std::string& marker, const std::string& group)
{
    // Conversation type 2 is used for group messages throughout these tests.
    if (standin_->Classroom().SendMessageJson(kTeacher, 2, group, BoardMessage(marker)) != 0)
        return false;
    const QString text = QString::fromStdString(marker);
    // Deliveries within a group arrive in order, so once the marker has been fed, everything the
    // teacher sent to that group earlier has been handled. The function returns false if the send
    // fails or the wait runs out.
    if (!QTest::qWaitFor([&] { return feed.texts.contains(text); }, testsupport::kWaitLimitMs))
        return false;
    // removeAll drops every copy of the marker, so no expected list may contain the marker text.
    feed.texts.removeAll(text);
    return true;
}

void ImChannelTest::feedsBoardElementsOfItsGroupOnly_data()
{
    QTest::addColumn<QString>("conversation");
    QTest::addColumn<QString>("elements");
    QTest::addColumn<QStringList>("fed");
    const QString board = R"([{"elem_type":3,"custom_elem_ext":"QVWhiteBoardExt","custom_elem_data":"{\"s\":1}"}])";
    QTest::newRow("board element") << QString::fromStdString(kGroup) << board << QStringList{"{\"s\":1}"};
    // The student is a member of kOtherGroup too, so this row checks that the channel feeds only
    // the group derived from its class id.
    QTest::newRow("board element of another group") << QString::fromStdString(kOtherGroup) << board << QStringList{};
    QTest::newRow("conference element")
        << QString::fromStdString(kGroup)
        << R"([{"elem_type":3,"custom_elem_ext":"QVConferenceExt","custom_elem_data":"{\"s\":1}"}])" << QStringList{};
    QTest::newRow("custom element without extension")
        << QString::fromStdString(kGroup) << R"([{"elem_type":3,"custom_elem_data":"x"}])" << QStringList{};
    QTest::newRow("text element") << QString::fromStdString(kGroup)
                                  << R"([{"elem_type":0,"text_elem_content":"QVWhiteBoardExt"}])" << QStringList{};
    // A board element without custom_elem_data is still fed, as an empty string.
    QTest::newRow("board element without data")
        << QString::fromStdString(kGroup) << R"([{"elem_type":3,"custom_elem_ext":"QVWhiteBoardExt"}])"
        << QStringList{""};
    // Other elements are skipped, the board elements keep their order, and their data is passed on
    // verbatim, including non-ASCII text and text that looks like JSON.
    QTest::newRow("board elements among others, in order")
        << QString::fromStdString(kGroup)
        << R"([{"elem_type":3,"custom_elem_ext":"QVWhiteBoardExt","custom_elem_data":"一"},)"
           R"({"elem_type":0,"text_elem_content":"hi"},)"
           R"({"elem_type":3,"custom_elem_ext":"QVWhiteBoardExt","custom_elem_data":"[\"二\"]"}])"
        << QStringList{"一", "[\"二\"]"};
}

void ImChannelTest::feedsBoardElementsOfItsGroupOnly()
{
    QFETCH(QString, conversation);
    QFETCH(QString, elements);
    QFETCH(QStringList, fed);
    Feed feed;
    SlatrixImChannel channel(Library(), kStudent, kClassId, &feed);
    QVERIFY(channel.IsReady());
    const std::string message = "{\"message_elem_array\":" + elements.toStdString() + "}";
    QCOMPARE(standin_->Classroom().SendMessageJson(kTeacher, 2, conversation.toStdString(), message), 0);
    // Rows that expect nothing would pass at once without this. The marker proves the message
    // above was already handled when feed.texts is compared.
    QVERIFY(Flush(feed, "end"));
    QCOMPARE(feed.texts, fed);
}

void ImChannelTest::skipsMalformedAndForeignTexts_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("fed");
    // One message in kGroup from kTeacher, carrying one board element with data "ok". Each row
    // below changes one part of it.
    const QByteArray good = R"({"message_conv_id":"1301","message_conv_type":2,"message_sender":"31000",)"
                            R"("message_elem_array":[{"elem_type":3,"custom_elem_ext":"QVWhiteBoardExt",)"
                            R"("custom_elem_data":"ok"}]})";
    QTest::newRow("well formed") << "[" + good + "]" << QStringList{"ok"};
    // The conversation type may be any value. Only the conversation id picks the group.
    QTest::newRow("conversation type not looked at")
        << QByteArray(good).replace("\"message_conv_type\":2", "\"message_conv_type\":\"x\"").prepend('[').append(']')
        << QStringList{"ok"};
    QTest::newRow("not JSON") << QByteArray("[{\"message_conv_id\":") << QStringList{};
    QTest::newRow("empty text") << QByteArray("") << QStringList{};
    QTest::newRow("an object, not an array") << good << QStringList{};
    QTest::newRow("trailing comma") << "[" + good + ",]" << QStringList{};
    QTest::newRow("entries that are not objects skipped") << "[1,\"a\",null,[]," + good + "]" << QStringList{"ok"};
    // A message sent by the channel's own user (kStudent) is not fed.
    QTest::newRow("own message") << "[" + QByteArray(good).replace("\"31000\"", "\"31001\"") + "]" << QStringList{};
    QTest::newRow("no sender") << "[" + QByteArray(good).replace("\"message_sender\"", "\"sender\"") + "]"
                               << QStringList{};
    // The sender and the conversation id must be JSON strings. The same digits given as numbers
    // are rejected.
    QTest::newRow("sender a number") << "[" + QByteArray(good).replace("\"31000\"", "31000") + "]" << QStringList{};
    QTest::newRow("no conversation id") << "[" + QByteArray(good).replace("\"message_conv_id\"", "\"conv_id\"") + "]"
                                        << QStringList{};
    QTest::newRow("conversation id a number")
        << "[" + QByteArray(good).replace("\"1301\"", "1301") + "]" << QStringList{};
    // "13010" starts with "1301" but is rejected, so the conversation id must match exactly, not
    // by prefix.
    QTest::newRow("other conversation") << "[" + QByteArray(good).replace("\"1301\"", "\"13010\"") + "]"
                                        << QStringList{};
    QTest::newRow("no element array") << "[" + QByteArray(good).replace("\"message_elem_array\"", "\"elems\"") + "]"
                                      << QStringList{};
    QTest::newRow("element array an object")
        << QByteArray(R"([{"message_conv_id":"1301","message_sender":"31000","message_elem_array":)"
                      R"({"elem_type":3,"custom_elem_ext":"QVWhiteBoardExt","custom_elem_data":"x"}}])")
        << QStringList{};
    // elem_type must be the integer 3. A string "3", a fraction or a missing type all skip the
    // element.
    QTest::newRow("element type a text") << "[" + QByteArray(good).replace("\"elem_type\":3", "\"elem_type\":\"3\"") +
                                                "]"
                                         << QStringList{};
    QTest::newRow("element type a fraction")
        << "[" + QByteArray(good).replace("\"elem_type\":3", "\"elem_type\":3.5") + "]" << QStringList{};
    QTest::newRow("no element type") << "[" + QByteArray(good).replace("\"elem_type\":3,", "") + "]" << QStringList{};
    // The extension and the data must both be JSON strings for the element to be fed.
    QTest::newRow("extension a number") << "[" + QByteArray(good).replace("\"QVWhiteBoardExt\"", "7") + "]"
                                        << QStringList{};
    QTest::newRow("data a number") << "[" + QByteArray(good).replace("\"ok\"", "12") + "]" << QStringList{};
    QTest::newRow("data an object") << "[" + QByteArray(good).replace("\"ok\"", "{\"a\":1}") + "]" << QStringList{};
    QTest::newRow("elements that are not objects skipped")
        << QByteArray(
               R"([{"message_conv_id":"1301","message_sender":"31000","message_elem_array":)"
               R"([3,"QVWhiteBoardExt",{"elem_type":3,"custom_elem_ext":"QVWhiteBoardExt","custom_elem_data":"y"}]}])")
        << QStringList{"y"};
    // 4000 nested arrays must feed nothing and must not crash the parser.
    QTest::newRow("deeply nested") << QByteArray(4000, '[') + QByteArray(4000, ']') << QStringList{};
}

void ImChannelTest::skipsMalformedAndForeignTexts()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, fed);
    Feed feed;
    SlatrixImChannel channel(Library(), kStudent, kClassId, &feed);
    QVERIFY(channel.IsReady());
    // Nothing is waited for before the comparison, so Receive must feed synchronously, before it
    // returns.
    channel.Receive(text.constData());
    QCOMPARE(feed.texts, fed);
    // A null text is accepted and feeds nothing more.
    channel.Receive(nullptr);
    QCOMPARE(feed.texts, fed);
}

void ImChannelTest::sendsTheBoardMessageToTheGroup_data()
{
    QTest::addColumn<quint32>("classId");
    QTest::addColumn<QString>("groupId");
    QTest::newRow("class 1301") << quint32(1301) << "1301";
    // 4000000000 is above the signed 32-bit range, so the group id must be the class id written as
    // unsigned decimal, here "4000000000".
    QTest::newRow("class id past the signed range") << quint32(4000000000u) << "4000000000";
}

void ImChannelTest::sendsTheBoardMessageToTheGroup()
{
    QFETCH(quint32, classId);
    QFETCH(QString, groupId);
    const std::string group = groupId.toStdString();
    // Every row except kGroup's needs its group created and joined first.
    if (group != kGroup) {
        QCOMPARE(standin_->Classroom().CreateGroup(kTeacher, group), 0);
        QCOMPARE(standin_->Classroom().JoinGroup(kStudent, group), 0);
    }
    Feed feed;
    SlatrixImChannel channel(Library(), kStudent, classId, &feed);
    QVERIFY(channel.IsReady());
    QCOMPARE(QString::fromStdString(channel.GroupId()), groupId);

    // The data holds quotes, an array, CJK text and an escaped newline, and all of it must survive
    // as one string value.
    const std::string data = "{\"type\":\"stroke\",\"points\":[1,2,3],\"text\":\"黑板\\n\"}";
    // This is an exact text comparison, so the key order (custom_elem_data, custom_elem_ext,
    // elem_type) and the escaping must both match.
    QCOMPARE(QString::fromStdString(SlatrixImChannel::MessageJson(data)),
             QStringLiteral(R"({"message_elem_array":[{"custom_elem_data":"{\"type\":\"stroke\",\"points\":)"
                            R"([1,2,3],\"text\":\"黑板\\n\"}","custom_elem_ext":"QVWhiteBoardExt","elem_type":3}]})"));
    // The count is taken before sending so that QTRY_VERIFY waits only for the new delivery, and
    // back() is then taken to be this one.
    const size_t before = standin_->Classroom().ReceivedMessages(kTeacher).size();
    QVERIFY(channel.Send(data));
    QTRY_VERIFY(standin_->Classroom().ReceivedMessages(kTeacher).size() > before);
    const QJsonObject message =
        QJsonDocument::fromJson(QByteArray::fromStdString(standin_->Classroom().ReceivedMessages(kTeacher).back()))
            .object();
    QCOMPARE(message.value("message_conv_id").toString(), groupId);
    QCOMPARE(message.value("message_conv_type").toInt(), 2);
    QCOMPARE(message.value("message_sender").toString(), QString::fromStdString(kStudent));
    const QJsonArray elements = message.value("message_elem_array").toArray();
    QCOMPARE(elements.size(), 1);
    QCOMPARE(elements[0].toObject().value("elem_type").toInt(), 3);
    QCOMPARE(elements[0].toObject().value("custom_elem_ext").toString(), QStringLiteral("QVWhiteBoardExt"));
    QCOMPARE(elements[0].toObject().value("custom_elem_data").toString(), QString::fromStdString(data));
    // The sender is never fed its own message.
    QVERIFY(Flush(feed, "end", group));
    QVERIFY(feed.texts.isEmpty());
}

void ImChannelTest::sendFailsWhenTheLibraryRefuses_data()
{
    QTest::addColumn<QString>("state");
    QTest::newRow("signed out") << "signed out";
    QTest::newRow("library stopped") << "stopped";
}

void ImChannelTest::sendFailsWhenTheLibraryRefuses()
{
    QFETCH(QString, state);
    Feed feed;
    SlatrixImChannel channel(Library(), kStudent, kClassId, &feed);
    QVERIFY(channel.IsReady());
    if (state == "signed out") {
        int logout = -1;
        QCOMPARE(ZOLLogout(&Completed, &logout), 0);
        QTRY_COMPARE(logout, 0);
    } else {
        // Uninitialising here means cleanup must skip ZOLUninit, which is why nuvixUp_ is cleared.
        QCOMPARE(ZOLUninit(), 0);
        nuvixUp_ = false;
    }
    const size_t before = standin_->Classroom().ReceivedMessages(kTeacher).size();
    // Send reports the refusal by returning false.
    QVERIFY(!channel.Send("{\"s\":1}"));
    // There is no event to wait for, so a fixed pause gives a stray delivery time to show up.
    QTest::qWait(100);
    QCOMPARE(standin_->Classroom().ReceivedMessages(kTeacher).size(), before);
}

void ImChannelTest::notReadyWithoutTheLibrary_data()
{
    QTest::addColumn<QString>("soname");
    QTest::addColumn<QString>("fileText");
    QTest::newRow("no such library anywhere") << "libnuvix-absent.so"
                                              << "";
    QTest::newRow("a file that is no library") << "libnuvix-absent.so"
                                               << "not an ELF file";
    QTest::newRow("a library without the functions") << "libm.so.6"
                                                     << "";
}

void ImChannelTest::notReadyWithoutTheLibrary()
{
    QFETCH(QString, soname);
    QFETCH(QString, fileText);
    QTemporaryDir folder;
    // An empty fileText writes no file, so the folder stays empty.
    if (!fileText.isEmpty()) {
        QFile file(folder.filePath(soname));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(fileText.toUtf8());
    }
    Feed feed;
    {
        SlatrixImChannel channel({soname.toStdString(), folder.path().toStdString()}, kStudent, kClassId, &feed);
        // A channel that is not ready has an empty group id, refuses to send, and ignores Receive
        // without crashing.
        QVERIFY(!channel.IsReady());
        QVERIFY(channel.GroupId().empty());
        QVERIFY(!channel.Send("x"));
        channel.Receive(R"([{"message_conv_id":"","message_sender":"31000","message_elem_array":)"
                        R"([{"elem_type":3,"custom_elem_ext":"QVWhiteBoardExt","custom_elem_data":"x"}]}])");
    }
    // Nothing was registered: the teacher's board data reaches no one.
    QCOMPARE(standin_->Classroom().SendMessageJson(kTeacher, 2, kGroup, BoardMessage("x")), 0);
    // A fixed pause is used because the expected outcome is that nothing arrives.
    QTest::qWait(200);
    QVERIFY(feed.texts.isEmpty());
}

void ImChannelTest::nothingFedOnceDetachedOrGone()
{
    // Channels come and go while the teacher keeps drawing; each receiver dies with
    // its channel, so a call after removal would be a use after free (the sanitizer
    // build runs this too). The library holds one registration of the receive
    // function per process, so the channels take turns.
    classroom::ClassroomService& service = standin_->Classroom();
    // Counts the numbered messages across rounds, so round r's numbers run from 20r to 20r+19.
    int sent = 0;
    for (int round = 0; round < 8; ++round) {
        auto feed = std::make_unique<Feed>();
        auto channel = std::make_unique<SlatrixImChannel>(Library(), kStudent, kClassId, feed.get());
        QVERIFY(channel->IsReady());
        // The start marker shows that this channel's registration is live before the numbered
        // messages go out.
        QVERIFY(Flush(*feed, "start"));
        // This also discards any "late" or "gone" texts, which were sent before "start" and so
        // arrived before it.
        feed->texts.clear();  // what the previous round sent after its channel went
        for (int i = 0; i < 20; ++i)
            QCOMPARE(service.SendMessageJson(kTeacher, 2, kGroup, BoardMessage(std::to_string(sent++))), 0);
        // The pause runs from 0 to 7 ms, so the channel goes at a different point in the stream in
        // each round.
        QTest::qWait(round);
        // Even rounds check that Detach alone stops feeding while the channel still exists. Odd
        // rounds go straight to destruction.
        if (round % 2 == 0) {
            channel->Detach();
            const int fed = feed->texts.size();
            for (int i = 0; i < 20; ++i)
                QCOMPARE(service.SendMessageJson(kTeacher, 2, kGroup, BoardMessage("late")), 0);
            QTest::qWait(50);
            QCOMPARE(feed->texts.size(), fed);
        }
        // Fed in order, none lost, up to the moment it went.
        for (int i = 0; i < feed->texts.size(); ++i)
            QCOMPARE(feed->texts[i], QString::number(sent - 20 + i));
        // The channel is destroyed before its receiver, and the "gone" messages below then arrive
        // with neither of them alive.
        channel.reset();
        feed.reset();
        for (int i = 0; i < 20; ++i)
            QCOMPARE(service.SendMessageJson(kTeacher, 2, kGroup, BoardMessage("gone")), 0);
    }
    // Lets the last round's "gone" messages be delivered while no channel exists.
    QTest::qWait(100);
}

// Runs the tests with only a core application, whose event loop drives every qWait and QTRY wait.
QTEST_GUILESS_MAIN(ImChannelTest)
#include "tst_im_channel.moc"
