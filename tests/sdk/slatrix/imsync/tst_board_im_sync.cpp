// Board controllers whose sync data travels through the class's IM group: a
// student's board signed in to the classroom service over the Nuvix stand-in,
// the teacher driven from the service's control side, and a second student's
// board in a process of its own. Strokes both ways, no onSLXSyncData with the
// channel in place, the failure rows, and a controller let go while a receive
// call-out of the host shows a modal dialog.

#include "BoardPeer.h"
#include "RecordingCallback.h"

#include "NuvixApi.h"
#include "SchoolStandin.h"
#include "Slatrix.h"
#include "SlatrixControllerImpl.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <string>

namespace {

const std::string kTeacher = "32000";
const std::string kStudent = "32001";
const std::string kSecondStudent = "32002";
const std::string kGroup = "1401";
constexpr uint32_t kClassId = 1401;

void Completed(int32_t code, const char*, const char*, void* userData)
{
    *static_cast<int*>(userData) = code;
}

// The host's own receive function: a text message "modal" opens a modal dialog
// and runs onModal inside it, as a host that asks the user something would.
struct HostReceiver {
    std::function<void(QDialog&)> onModal;
    int modalShown = 0;

    static void Receive(const char* json, void* userData)
    {
        auto* self = static_cast<HostReceiver*>(userData);
        if (!QByteArray(json).contains("\"text_elem_content\":\"modal\"") || !self->onModal)
            return;
        ++self->modalShown;
        QDialog dialog;
        dialog.setModal(true);
        QTimer::singleShot(0, &dialog, [self, &dialog] { self->onModal(dialog); });
        dialog.exec();
    }
};

}  // namespace

class BoardImSyncTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void strokesTravelBetweenBoardsOfTwoProcesses();
    void strokesTravelBothWaysAndNeverReachTheHost();
    void twoBoardsAtOnceEachReceiveUntilTheirOwnEnd_data();
    void twoBoardsAtOnceEachReceiveUntilTheirOwnEnd();
    void withoutTheLibraryErrorFiveOnceAndAWorkingBoard();
    void aRefusedSendGivesTheErrorLineAndWarningTwo();
    void letGoWhileTheHostShowsAModalDialogInAReceive();

private:
    // A student's controller on class kClassId, started up to onSLXInit.
    SlatrixController* StartBoard(RecordingCallback& callback, const SlatrixImChannel::Library* library = nullptr);
    QJsonValue Experimental(SlatrixController* controller, const QString& expression);
    // The item ids of the current board of the page.
    QStringList ItemIds(SlatrixController* controller);
    // The addSyncData calls the page has received.
    int AddedSyncData(SlatrixController* controller);
    QByteArray LogSince(qint64 offset) const;

    QTemporaryDir data_;
    QString logPath_;
    school::SchoolStandin standin_;
    bool nuvixUp_ = false;
    BoardPeer peer_;
};

void BoardImSyncTest::initTestCase()
{
    QVERIFY(data_.isValid());
    qputenv("XDG_DATA_HOME", data_.path().toUtf8());
    QVERIFY(standin_.Start());
    qputenv("CLASSVUE_BOARD_PAGE_HOST", standin_.BaseUrl().toUtf8());
    qputenv("CLASSVUE_CLASSROOM_ADDRESS", standin_.ClassroomAddress().toUtf8());
    logPath_ = data_.filePath(QStringLiteral("slatrix.log"));
    QVERIFY(SetSlatrixLogFilePath(logPath_.toUtf8().constData()));
    classroom::ClassroomService& service = standin_.Classroom();
    service.SignIn(kTeacher);
    QCOMPARE(service.CreateGroup(kTeacher, kGroup), 0);
}

void BoardImSyncTest::init()
{
    classroom::ClassroomService& service = standin_.Classroom();
    const QByteArray config = QJsonDocument(QJsonObject{{"sdk_config_log_file_path", data_.filePath("nuvix")},
                                                        {"sdk_config_config_file_path", data_.filePath("nuvix")}})
                                  .toJson(QJsonDocument::Compact);
    QCOMPARE(ZOLInit(static_cast<uint64_t>(service.SdkAppId()), config.constData()), 0);
    nuvixUp_ = true;
    int login = -1;
    const std::string sig = service.MakeUserSig(kStudent);
    QCOMPARE(ZOLLogin(kStudent.c_str(), sig.c_str(), &Completed, &login), 0);
    QTRY_COMPARE(login, 0);
    const int joined = service.JoinGroup(kStudent, kGroup);
    QVERIFY(joined == 0 || joined == 10013);
}

void BoardImSyncTest::cleanup()
{
    peer_.Stop();
    if (nuvixUp_)
        ZOLUninit();
    nuvixUp_ = false;
}

SlatrixController* BoardImSyncTest::StartBoard(RecordingCallback& callback, const SlatrixImChannel::Library* library)
{
    SlatrixController* controller = CreateSlatrixController(false);
    if (!controller)
        return nullptr;
    if (library)
        static_cast<SlatrixControllerImpl*>(controller)->SetImLibrary(*library);
    controller->AddCallback(&callback);
    SlatrixAuthParam auth;
    auth.sdkAppId = 1400000001;
    auth.userId = kStudent.c_str();
    auth.userSig = "not-read-by-the-board";
    SlatrixInitParam param;
    param.imSyncEnable = true;
    controller->Init(auth, kClassId, param);
    if (!QTest::qWaitFor([&] { return callback.calls.contains(QStringLiteral("init")); }, 30000)) {
        DestroySlatrixController(&controller);
        return nullptr;
    }
    return controller;
}

QJsonValue BoardImSyncTest::Experimental(SlatrixController* controller, const QString& expression)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        const char* text = controller->CallExperimentalAPI(expression.toUtf8().constData());
        if (text && *text)
            return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
    }
    return QJsonValue();
}

QStringList BoardImSyncTest::ItemIds(SlatrixController* controller)
{
    const QJsonObject state = Experimental(controller, QStringLiteral("test.state()")).toObject();
    const QString current = state.value("currentBoard").toString();
    for (const QJsonValue& file : state.value("files").toArray()) {
        for (const QJsonValue& board : file.toObject().value("boards").toArray()) {
            if (board.toObject().value("id").toString() == current) {
                QStringList ids;
                for (const QJsonValue& id : board.toObject().value("itemIds").toArray())
                    ids << id.toString();
                return ids;
            }
        }
    }
    return {};
}

int BoardImSyncTest::AddedSyncData(SlatrixController* controller)
{
    return Experimental(
               controller,
               QStringLiteral("test.callLog().filter(function (e) { return e.name === 'addSyncData'; }).length"))
        .toInt(-1);
}

QByteArray BoardImSyncTest::LogSince(qint64 offset) const
{
    QFile log(logPath_);
    if (!log.open(QIODevice::ReadOnly))
        return {};
    log.seek(offset);
    return log.readAll();
}

void BoardImSyncTest::strokesTravelBetweenBoardsOfTwoProcesses()
{
    RecordingCallback callback;
    SlatrixController* board = StartBoard(callback);
    QVERIFY(board);
    classroom::ClassroomService& service = standin_.Classroom();
    QVERIFY2(peer_.Start(QStringLiteral(SLATRIX_BOARD_PEER_PATH), QString::fromStdString(kSecondStudent), kClassId,
                         service.SdkAppId(), QByteArray::fromStdString(service.MakeUserSig(kSecondStudent))),
             qPrintable(peer_.Problem()));

    // Drawn here: it lands on the other board.
    QVERIFY(Experimental(board, QStringLiteral("test.draw([[0.2, 0.2], [0.3, 0.4], [0.5, 0.4]], {tool: 1})")).toBool());
    const QStringList mine = ItemIds(board);
    QCOMPARE(mine.size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(peer_.ItemIds(), mine, testsupport::kWaitLimitMs);

    // Drawn there: it lands here, after the first.
    QVERIFY(peer_.Draw({0.5, 0.5, 0.7, 0.6, 0.8, 0.9}));
    QTRY_COMPARE_WITH_TIMEOUT(ItemIds(board).size(), 2, testsupport::kWaitLimitMs);
    const QStringList both = ItemIds(board);
    QCOMPARE(both.first(), mine.first());
    QVERIFY2(both.last().contains(QString::fromStdString("_" + kSecondStudent + "_")), qPrintable(both.join(',')));
    QCOMPARE(peer_.ItemIds(), both);

    // Neither stroke came back to the board that drew it: each page was fed the
    // other's stroke only.
    QTest::qWait(500);
    QCOMPARE(AddedSyncData(board), 1);
    QCOMPARE(peer_.AddedSyncData(), 1);
    QCOMPARE(ItemIds(board), both);
    QCOMPARE(peer_.ItemIds(), both);

    // With the channel in place no sync data reached either host.
    QVERIFY2(!callback.calls.join('\n').contains("syncData"), qPrintable(callback.calls.join('\n')));
    QVERIFY2(!callback.calls.join('\n').contains("error"), qPrintable(callback.calls.join('\n')));
    const QJsonObject peerHost = peer_.Host();
    QCOMPARE(peerHost.value("syncData"), QJsonValue(0));
    QCOMPARE(peerHost.value("problems").toArray(), QJsonArray());

    peer_.Stop();
    DestroySlatrixController(&board);
}

void BoardImSyncTest::strokesTravelBothWaysAndNeverReachTheHost()
{
    RecordingCallback callback;
    SlatrixController* board = StartBoard(callback);
    QVERIFY(board);
    QCOMPARE(QString::fromStdString(static_cast<SlatrixControllerImpl*>(board)->ImGroupId()),
             QString::fromStdString(kGroup));

    // The teacher draws: the stroke lands on the student's board.
    classroom::ClassroomService& service = standin_.Classroom();
    QCOMPARE((service.DrawStroke(kTeacher, kGroup, {0.1, 0.1, 0.4, 0.5, 0.8, 0.2})), 0);
    QTRY_COMPARE(ItemIds(board).size(), 1);
    QVERIFY2(ItemIds(board).first().startsWith(QString::fromStdString(kTeacher) + "-stroke-"),
             qPrintable(ItemIds(board).join(',')));
    // A conference element and a foreign group's board data draw nothing.
    QCOMPARE(service.CreateGroup(kTeacher, "1402"), 0);
    QCOMPARE(service.JoinGroup(kStudent, "1402"), 0);
    QCOMPARE((service.DrawStroke(kTeacher, "1402", {0.2, 0.2, 0.3, 0.3})), 0);
    const std::string conference = R"J({"v":1,"op":"item","b":"#DEFAULT","item":{"id":"conf","t":"pen",)J"
                                   R"J("c":"rgba(0, 0, 0, 1)","w":50,"pts":[0,0,1,1]}})J";
    QCOMPARE(service.SendCustom(kTeacher, 2, kGroup, conference, "QVConferenceExt"), 0);
    QCOMPARE((service.DrawStroke(kTeacher, kGroup, {0.5, 0.5, 0.6, 0.6})), 0);
    QTRY_COMPARE(ItemIds(board).size(), 2);
    QTest::qWait(200);
    QCOMPARE(ItemIds(board).size(), 2);

    // The student draws: the teacher gets the page's sync data as a board element.
    const size_t before = service.ReceivedMessages(kTeacher).size();
    QVERIFY(Experimental(board, QStringLiteral("test.draw([[0.2, 0.2], [0.3, 0.4], [0.6, 0.7]], {tool: 1})")).toBool());
    QTRY_VERIFY(service.ReceivedMessages(kTeacher).size() > before);
    const QJsonObject message =
        QJsonDocument::fromJson(QByteArray::fromStdString(service.ReceivedMessages(kTeacher).back())).object();
    QCOMPARE(message.value("message_conv_id").toString(), QString::fromStdString(kGroup));
    QCOMPARE(message.value("message_sender").toString(), QString::fromStdString(kStudent));
    const QJsonObject element = message.value("message_elem_array").toArray().at(0).toObject();
    QCOMPARE(element.value("custom_elem_ext").toString(), QStringLiteral("QVWhiteBoardExt"));
    const QJsonObject op = QJsonDocument::fromJson(element.value("custom_elem_data").toString().toUtf8()).object();
    QCOMPARE(op.value("op").toString(), QStringLiteral("item"));
    QCOMPARE(op.value("item").toObject().value("id").toString(), ItemIds(board).last());
    // Not echoed back to the student's board, and nothing reached the host.
    QTest::qWait(300);
    QCOMPARE(ItemIds(board).size(), 3);
    QVERIFY2(!callback.calls.join('\n').contains("syncData"), qPrintable(callback.calls.join('\n')));
    QVERIFY2(!callback.calls.join('\n').contains("error"), qPrintable(callback.calls.join('\n')));
    DestroySlatrixController(&board);
}

void BoardImSyncTest::twoBoardsAtOnceEachReceiveUntilTheirOwnEnd_data()
{
    QTest::addColumn<bool>("olderEndsFirst");
    // A class entered again while the last board is still going.
    QTest::newRow("the older ends first") << true;
    QTest::newRow("the newer ends first") << false;
}

void BoardImSyncTest::twoBoardsAtOnceEachReceiveUntilTheirOwnEnd()
{
    QFETCH(bool, olderEndsFirst);
    RecordingCallback olderCallback;
    SlatrixController* older = StartBoard(olderCallback);
    QVERIFY(older);
    RecordingCallback newerCallback;
    SlatrixController* newer = StartBoard(newerCallback);
    QVERIFY(newer);

    classroom::ClassroomService& service = standin_.Classroom();
    QCOMPARE((service.DrawStroke(kTeacher, kGroup, {0.1, 0.1, 0.4, 0.5})), 0);
    QTRY_COMPARE(ItemIds(older).size(), 1);
    QTRY_COMPARE(ItemIds(newer).size(), 1);

    SlatrixController*& ending = olderEndsFirst ? older : newer;
    SlatrixController*& staying = olderEndsFirst ? newer : older;
    DestroySlatrixController(&ending);
    QCOMPARE((service.DrawStroke(kTeacher, kGroup, {0.5, 0.5, 0.6, 0.6})), 0);
    QTRY_COMPARE(ItemIds(staying).size(), 2);
    DestroySlatrixController(&staying);
}

void BoardImSyncTest::withoutTheLibraryErrorFiveOnceAndAWorkingBoard()
{
    QTemporaryDir empty;
    const SlatrixImChannel::Library absent{"libnuvix-absent.so", empty.path().toStdString()};
    RecordingCallback callback;
    SlatrixController* board = StartBoard(callback, &absent);
    QVERIFY(board);
    QCOMPARE(callback.calls.count(QStringLiteral("error 5 NUVIX invalid")), 1);
    QVERIFY(static_cast<SlatrixControllerImpl*>(board)->ImGroupId().empty());
    // The board works, and its sync data goes to the host instead.
    QVERIFY(Experimental(board, QStringLiteral("test.draw([[0.1, 0.1], [0.9, 0.9]], {tool: 1})")).toBool());
    QTRY_VERIFY(callback.calls.join('\n').contains("syncData {"));
    QCOMPARE(callback.calls.count(QStringLiteral("error 5 NUVIX invalid")), 1);
    DestroySlatrixController(&board);
}

void BoardImSyncTest::aRefusedSendGivesTheErrorLineAndWarningTwo()
{
    RecordingCallback callback;
    SlatrixController* board = StartBoard(callback);
    QVERIFY(board);
    int logout = -1;
    QCOMPARE(ZOLLogout(&Completed, &logout), 0);
    QTRY_COMPARE(logout, 0);
    const qint64 logSize = QFileInfo(logPath_).size();
    QVERIFY(Experimental(board, QStringLiteral("test.draw([[0.1, 0.2], [0.3, 0.4]], {tool: 1})")).toBool());
    QTRY_COMPARE(callback.calls.count(QStringLiteral("warning 2 Sync data send failed")), 1);
    QTRY_VERIFY(LogSince(logSize).contains("Sync data via zol failed: {\"v\":1,\"op\":\"item\""));
    QVERIFY(!callback.calls.join('\n').contains("syncData"));
    DestroySlatrixController(&board);
}

void BoardImSyncTest::letGoWhileTheHostShowsAModalDialogInAReceive()
{
    RecordingCallback callback;
    SlatrixController* board = StartBoard(callback);
    QVERIFY(board);
    HostReceiver host;
    bool secondStarted = false;
    bool firstGone = false;
    host.onModal = [&](QDialog& dialog) {
        // Inside the host's receive call-out: the board is let go; its last
        // reference drops on the engine's UI thread once the browser has closed.
        DestroySlatrixController(&board);
        firstGone = !board;
        // Time for the browser to close and the last reference to drop, which
        // unregisters the channel while this call-out still runs.
        QTest::qWait(2000);
        // The engine's UI thread still serves: a new board starts up meanwhile.
        RecordingCallback secondCallback;
        SlatrixController* second = StartBoard(secondCallback);
        secondStarted = second != nullptr;
        if (second)
            DestroySlatrixController(&second);
        dialog.accept();
    };
    QCOMPARE(ZOLAddRecvNewMsgCallback(&HostReceiver::Receive, &host), 0);
    QCOMPARE(standin_.Classroom().SendText(kTeacher, 2, kGroup, "modal"), 0);
    QTRY_COMPARE_WITH_TIMEOUT(host.modalShown, 1, testsupport::kWaitLimitMs);
    QTRY_VERIFY_WITH_TIMEOUT(secondStarted || !host.onModal, 60000);
    host.onModal = nullptr;
    QCOMPARE(ZOLRemoveRecvNewMsgCallback(&HostReceiver::Receive), 0);
    QVERIFY(firstGone);
    QVERIFY(secondStarted);
    // Board data that keeps coming finds no board.
    for (int i = 0; i < 20; ++i)
        QCOMPARE((standin_.Classroom().DrawStroke(kTeacher, kGroup, {0.1, 0.1, 0.2, 0.2})), 0);
    QTest::qWait(300);
}

QTEST_MAIN(BoardImSyncTest)
#include "tst_board_im_sync.moc"
