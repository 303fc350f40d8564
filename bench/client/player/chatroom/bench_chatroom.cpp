// Chat-room figures over loopback, against the classroom service in-process:
// the message round trip (the client sends, the teacher receives and answers, the
// client's owner slot runs), median and p99 over 1000 messages, and the arrival
// time of the history of a room with 100 messages. Prints the figures, asserts none.
#include "BenchClock.h"
#include "ChatAPI.h"
#include "EventWaits.h"

#include "classroom/ClassroomService.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

// The number is both the service's chat room and, as text, the room the client logs in to and asks
// for history.
constexpr std::int64_t kRoom = 8201;
constexpr char kStudent[] = "stu_bench";
constexpr char kTeacher[] = "tea_bench";

// Its slots receive the client's callbacks through SetOwner. The three counters are what the main
// waits watch, and the other slots take their calls and do nothing.
class BenchOwner : public QObject {
    Q_OBJECT
public:
    // The login wait checks for exactly 1, so a second login success would keep that wait going
    // until its 10 s timeout.
    std::atomic<int> entered{0};
    int received = 0;
    int histories = 0;
public slots:
    void onNIMChatLoginSuccess() { ++entered; }
    void onNIMChatRoomMessageRecv(nim_chatroom::ChatRoomMessage) { ++received; }
    void onNIMChatRoomLogMessageRecv(std::list<nim_chatroom::ChatRoomMessage>) { ++histories; }
    void onNIMChatRoomMemberInfoInit(QVector<nim_chatroom::ChatRoomMemberInfo>) {}
    void onNIMChatRoomSendMsgRes(int) {}
};

using bench::Percentile;

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir work;
    QDir::setCurrent(work.path());
    const std::string appKey = "fedcba9876543210fedcba9876543210";
    qputenv("CLASSVUE_NIM_APP_KEY", QByteArray::fromStdString(appKey));
    qputenv("CLASSVUE_NIM_DB_KEY", "0123456789ab");

    classroom::ClassroomService service;
    if (!service.Start(0))
        return 1;
    // Set after Start, because only then is the address known, and before the client starts or
    // logs in.
    qputenv("CLASSVUE_CLASSROOM_ADDRESS", QByteArray::fromStdString(service.Address()));
    service.SetChatAppKey(appKey);
    const std::string token = service.MakeChatToken(kStudent);
    service.CreateChatRoom(kRoom, kTeacher);
    service.AddChatRoomMember(kRoom, kTeacher, "teacher", true);
    // The teacher enters and posts 100 messages before the student logs in; these make up the
    // history that each query fetches.
    service.EnterChatRoomAs(kRoom, kTeacher);
    for (int i = 0; i < 100; ++i)
        service.PostChatMessage(kRoom, kTeacher, 0, "history " + std::to_string(i));

    BenchOwner owner;
    ChatAPI api;
    if (!api.Init()) {
        std::fprintf(stderr, "bench_chatroom: the chat-room SDK did not start\n");
        return 1;
    }
    api.SetOwner(&owner);
    api.Login(QString::fromLatin1(kStudent), QString::fromStdString(token), QString::number(kRoom));
    if (!testsupport::WaitUntil([&] { return owner.entered == 1; }, 10000, testsupport::Waiting::Spinning))
        return 1;

    // History arrival.
    std::vector<double> historyMs;
    for (int round = 0; round < 20; ++round) {
        QElapsedTimer timer;
        timer.start();
        api.QueryHistory(QString::number(kRoom));
        // A round counts as done as soon as one more history delivery comes in than before the
        // wait began.
        const int before = owner.histories;
        if (!testsupport::WaitUntil([&] { return owner.histories > before; }, 10000, testsupport::Waiting::Spinning))
            return 1;
        // Nanoseconds are turned into fractional milliseconds, e.g. 1 234 567 ns gives 1.234567
        // ms.
        historyMs.push_back(timer.nsecsElapsed() / 1e6);
    }

    // Round trips: the teacher answers every message it receives.
    std::atomic<bool> running{true};
    std::size_t seen = service.ChatRoomInboxSize(kRoom, kTeacher);  // read before the first message goes out
    std::thread teacher([&] {
        while (running) {
            const std::size_t now = service.ChatRoomInboxSize(kRoom, kTeacher);
            if (now > seen) {
                for (; seen < now; ++seen)
                    service.PostChatMessage(kRoom, kTeacher, 0, "pong");
            } else {
                std::this_thread::yield();
            }
        }
    });
    std::vector<double> roundTripMs;
    for (int i = 0; i < 1000; ++i) {
        const int before = owner.received;
        QElapsedTimer timer;
        timer.start();
        api.SendTextMessage(QStringLiteral("ping"));
        if (!testsupport::WaitUntil([&] { return owner.received > before; }, 10000, testsupport::Waiting::Spinning)) {
            std::fprintf(stderr, "bench_chatroom: no answer to message %d (teacher's inbox: %zu)\n", i,
                         service.ChatRoomInboxSize(kRoom, kTeacher));
            break;
        }
        roundTripMs.push_back(timer.nsecsElapsed() / 1e6);
    }
    // The teacher thread is stopped and joined, and the client cleaned up, before the count check,
    // so this happens on the failing path too.
    running = false;
    teacher.join();
    api.Cleanup();

    if (roundTripMs.size() < 1000) {
        std::fprintf(stderr, "bench_chatroom: only %zu round trips completed\n", roundTripMs.size());
        return 1;
    }
    std::printf("chat round trip (1000 messages): median %.3f ms, p99 %.3f ms (goals: 2 ms, 10 ms)\n",
                Percentile(roundTripMs, 0.5), Percentile(roundTripMs, 0.99));
    // Percentile is given 1.0 for the value printed as the max.
    std::printf("history of 100 messages (20 queries): median %.3f ms, max %.3f ms\n", Percentile(historyMs, 0.5),
                Percentile(historyMs, 1.0));
    return 0;
}

#include "bench_chatroom.moc"
