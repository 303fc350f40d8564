// The five callback relays: each forwarded callback reaches the window's slot of
// the same name on the GUI thread, directly when it arrives there and queued (with
// the relay's own copies of texts and arrays) when it arrives on another thread;
// ignored callbacks reach nothing; a missing or deleted target is survived. Qt's
// "Cannot queue arguments" (an unregistered type) fails the test.

#include "EventListener.h"
#include "ImStatusListener.h"
#include "MessageListener.h"
#include "RelayTarget.h"
#include "VyncListener.h"
#include "WhiteBoardListener.h"

#include <QtTest>

#include <cstring>
#include <functional>
#include <memory>
#include <thread>

namespace {

// Every Qt warning of a test, so that a relay call Qt could not make fails it.
QStringList& Warnings()
{
    static QStringList warnings;
    return warnings;
}

QtMessageHandler g_previousHandler = nullptr;

void RecordWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg || type == QtCriticalMsg)
        Warnings() << message;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

struct Relays {
    explicit Relays(QObject* target)
        : event(target, nullptr),
          message(target, nullptr),
          status(target, nullptr),
          vync(target, nullptr),
          board(target, nullptr)
    {
    }
    EventListener event;
    MessageListener message;
    ImStatusListener status;
    VyncListener vync;
    WhiteBoardListener board;
};

// A text in memory the caller frees right after the callback, as the libraries do.
class LibraryText {
public:
    explicit LibraryText(const char* text) : bytes_(new char[std::strlen(text) + 1]) { std::strcpy(bytes_, text); }
    ~LibraryText()
    {
        std::memset(bytes_, 'X', std::strlen(bytes_));
        delete[] bytes_;
    }
    LibraryText(const LibraryText&) = delete;
    LibraryText& operator=(const LibraryText&) = delete;
    const char* get() const { return bytes_; }

private:
    char* bytes_;
};

struct RelayRow {
    const char* name;
    std::function<void(Relays&)> call;
    const char* expected;             // the target's line; empty: nothing reaches the target
    const char* debugLine = nullptr;  // the relay's own line on Qt's debug output, exactly
};

const std::vector<RelayRow>& Rows()
{
    static const std::vector<RelayRow> rows = {
        {"event: video", [](Relays& r) { r.event.onKROUserVideoAvailable("t1", true); }, "video t1 true"},
        {"event: sub-stream", [](Relays& r) { r.event.onKROUserSubStreamAvailable("t1", false); },
         "subStream t1 false"},
        {"event: audio", [](Relays& r) { r.event.onKROUserAudioAvailable("s2", true); }, "audio s2 true"},
        {"event: member join",
         [](Relays& r) {
             r.event.onKROMemberJoin({"a", "b"});
         },
         "memberJoin [a,b]"},
        {"event: member quit, empty", [](Relays& r) { r.event.onKROMemberQuit({}); }, "memberQuit []"},
        {"event: classroom destroy", [](Relays& r) { r.event.onKROClassroomDestroy(); }, "classroomDestroy"},
        {"event: device ignored",
         [](Relays& r) { r.event.onKRODevice("cam", VYNCDeviceTypeCamera, VYNCDeviceStateAdd); }, ""},
        {"event: offline record ignored", [](Relays& r) { r.event.onKROSendOfflineRecordInfo(0, "x"); }, ""},
        {"message: text", [](Relays& r) { r.message.onKRORecvTextMessage("t1", "你好"); }, "text t1 你好"},
        {"message: custom", [](Relays& r) { r.message.onKRORecvCustomMessage("t1", "{}"); }, "custom t1 {}"},
        {"message: group text", [](Relays& r) { r.message.onKRORecvGroupTextMessage("t1", "hi"); }, "groupText t1 hi"},
        {"message: group custom", [](Relays& r) { r.message.onKRORecvGroupCustomMessage("t1", "d"); },
         "groupCustom t1 d"},
        {"message: whole", [](Relays& r) { r.message.onKRORecvMessage("[1]"); }, "message [1]"},
        {"status: force offline", [](Relays& r) { r.status.onKROForceOffline(); }, "forceOffline"},
        {"status: signature expired ignored", [](Relays& r) { r.status.onKROUserSigExpired(); }, ""},
        {"av: error",
         [](Relays& r) {
             LibraryText t("camera failed");
             r.vync.onError(QVMEVOKE_ERR_CAMERA_START_FAIL, t.get(), nullptr);
         },
         "avError -1301 camera failed"},
        {"av: warning",
         [](Relays& r) {
             LibraryText t("busy");
             r.vync.onWarning(QVMEVOKE_WARNING_NETWORK_BUSY, t.get(), nullptr);
         },
         "avWarning 1102 busy"},
        {"av: user enter",
         [](Relays& r) {
             LibraryText t("t1");
             r.vync.onUserEnter(t.get());
         },
         "userEnter t1"},
        {"av: user exit",
         [](Relays& r) {
             LibraryText t("t1");
             r.vync.onUserExit(t.get(), 2);
         },
         "userExit t1 2"},
        {"av: voice volume",
         [](Relays& r) {
             LibraryText self("");
             LibraryText other("t1");
             VYNCVolumeInfo volumes[] = {{self.get(), 10}, {other.get(), 70}};
             r.vync.onUserVoiceVolume(volumes, 2, 70);
         },
         "volume =10,t1=70 70"},
        {"av: camera ready", [](Relays& r) { r.vync.onCameraDidReady(); }, "cameraReady"},
        {"av: mic ready", [](Relays& r) { r.vync.onMicDidReady(); }, "micReady"},
        {"av: capture started", [](Relays& r) { r.vync.onScreenCaptureStarted(); }, "captureStarted"},
        {"av: capture paused", [](Relays& r) { r.vync.onScreenCapturePaused(3); }, "capturePaused 3"},
        {"av: capture resumed", [](Relays& r) { r.vync.onScreenCaptureResumed(4); }, "captureResumed 4"},
        {"av: capture stopped", [](Relays& r) { r.vync.onScreenCaptureStoped(5); }, "captureStoped 5"},
        {"av: capture covered ignored", [](Relays& r) { r.vync.onScreenCaptureCovered(); }, ""},
        {"av: enter room ignored", [](Relays& r) { r.vync.onEnterRoom(12); }, ""},
        {"board: error",
         [](Relays& r) {
             LibraryText t("load failed");
             r.board.onSLXError(SLATRIX_ERROR_PAGE_LOAD_FAILED, t.get());
         },
         "boardError 1 load failed", "error: 1 load failed"},
        {"board: warning is no error",
         [](Relays& r) {
             LibraryText t("send failed");
             r.board.onSLXWarning(SLATRIX_WARNING_SYNC_DATA_SEND_FAILED, t.get());
         },
         "boardWarning 2 send failed", "warning: 2 send failed"},
        {"board: init", [](Relays& r) { r.board.onSLXInit(); }, "boardInit"},
        {"board: history", [](Relays& r) { r.board.onSLXHistroyDataSyncCompleted(); }, "historyCompleted"},
        {"board: undo", [](Relays& r) { r.board.onSLXUndoStatusChanged(true); }, "undo true"},
        {"board: redo", [](Relays& r) { r.board.onSLXRedoStatusChanged(false); }, "redo false"},
        {"board: image status",
         [](Relays& r) {
             LibraryText board("b1");
             LibraryText url("http://x/y.png");
             r.board.onSLXImageStatusChanged(board.get(), url.get(), static_cast<SlatrixImageStatus>(3));
         },
         "imageStatus b1 http://x/y.png 3"},
        {"board: switch file",
         [](Relays& r) {
             LibraryText t("#DEFAULT");
             r.board.onSLXSwitchFile(t.get());
         },
         "switchFile #DEFAULT"},
        {"board: sync data ignored", [](Relays& r) { r.board.onSLXSyncData("{}"); }, ""},
        {"board: add file ignored", [](Relays& r) { r.board.onSLXAddFile("f"); }, ""},
    };
    return rows;
}

}  // namespace

class TestKroRelays : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { g_previousHandler = qInstallMessageHandler(RecordWarnings); }
    void cleanupTestCase() { qInstallMessageHandler(g_previousHandler); }
    void init() { Warnings().clear(); }
    void cleanup() { QVERIFY2(Warnings().isEmpty(), qPrintable(Warnings().join(QLatin1Char('\n')))); }

    void forwardsToTheWindowSlot_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("foreignThread");
        for (size_t i = 0; i < Rows().size(); ++i) {
            QTest::newRow(qPrintable(QStringLiteral("%1, GUI thread").arg(QLatin1String(Rows()[i].name))))
                << int(i) << false;
            QTest::newRow(qPrintable(QStringLiteral("%1, library thread").arg(QLatin1String(Rows()[i].name))))
                << int(i) << true;
        }
    }

    void forwardsToTheWindowSlot()
    {
        QFETCH(int, row);
        QFETCH(bool, foreignThread);
        const RelayRow& r = Rows()[row];
        RelayTarget target;
        Relays relays(&target);
        // Qt Test fails the test when the line does not come exactly so.
        if (r.debugLine)
            QTest::ignoreMessage(QtDebugMsg, r.debugLine);
        if (foreignThread) {
            std::thread library([&] { r.call(relays); });
            library.join();
            // Nothing arrives before the GUI thread's event loop runs.
            QVERIFY(target.calls.isEmpty());
        } else {
            r.call(relays);
            // A direct call: done before the callback returned.
            if (*r.expected)
                QCOMPARE(target.calls.size(), 1);
        }
        QCoreApplication::processEvents();
        QTest::qWait(20);
        const QStringList expected = *r.expected ? QStringList{QString::fromUtf8(r.expected)} : QStringList();
        QCOMPARE(target.calls, expected);
        QVERIFY(target.allOnGuiThread);
    }

    // A relay created with no target, or whose target is deleted while a call is
    // queued, forwards nothing and does not crash.
    void missingOrDeletedTarget()
    {
        Relays none(nullptr);
        for (const RelayRow& r : Rows())
            r.call(none);

        auto target = std::make_unique<RelayTarget>();
        Relays relays(target.get());
        std::thread library([&] {
            for (const RelayRow& r : Rows())
                r.call(relays);
        });
        library.join();
        target.reset();
        QCoreApplication::processEvents();
        QTest::qWait(20);

        for (const RelayRow& r : Rows())
            r.call(relays);  // the target is gone now
    }
};

QTEST_MAIN(TestKroRelays)
#include "tst_kro_relays.moc"
