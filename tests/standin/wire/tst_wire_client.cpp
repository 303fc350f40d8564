// The client side of a classroom-service connection against a loopback service
// made by the test: frames arrive in order behind the first frame, and a service
// that stops reading never holds up a sender: the queue's overflow ends the
// connection as a lost link, and the owner's Close still returns.

#include "LoopbackService.h"
#include "wire/ServiceLog.h"
#include "wire/Wire.h"
#include "wire/WireClient.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <vector>

namespace wire = classroom::wire;
using wiretest::LoopbackService;

namespace {

const wire::ServiceLog& Log()
{
    static const wire::ServiceLog log("wire-test");
    return log;
}

}  // namespace

class WireClientTest : public QObject {
    Q_OBJECT

private slots:
    void framesFollowTheFirstFrameInOrder();
    void serviceThatDoesNotReadHoldsUpNoSender_data();
    void serviceThatDoesNotReadHoldsUpNoSender();
};

void WireClientTest::framesFollowTheFirstFrameInOrder()
{
    LoopbackService service;
    std::atomic<int> closed{0};
    wire::WireClient client([](const std::string&) {}, [&](bool) { ++closed; }, Log());
    client.Start(service.Address(), "first", "wire-test");
    // Some of these are queued while the connection is still being made.
    std::vector<std::string> sent;
    for (int i = 0; i < 50; ++i) {
        sent.push_back("frame " + std::to_string(i));
        QVERIFY(client.Send(sent.back()));
    }
    const int fd = service.Accept();
    QVERIFY(fd >= 0);
    std::string payload;
    QVERIFY(wire::ReadFrame(fd, payload));
    QCOMPARE(payload, std::string("first"));
    for (const std::string& expected : sent) {
        QVERIFY(wire::ReadFrame(fd, payload));
        QCOMPARE(payload, expected);
    }
    client.Close();
    QVERIFY(!client.Send("after close"));
    QCOMPARE(closed.load(), 0);
}

void WireClientTest::serviceThatDoesNotReadHoldsUpNoSender_data()
{
    QTest::addColumn<bool>("overflow");
    QTest::newRow("queue overflows: the link is lost") << true;
    QTest::newRow("owner closes while frames wait") << false;
}

void WireClientTest::serviceThatDoesNotReadHoldsUpNoSender()
{
    QFETCH(bool, overflow);
    LoopbackService service;
    std::atomic<int> closed{0};
    std::atomic<bool> closedConnected{false};
    wire::WireClient client([](const std::string&) {},
                            [&](bool connected) {
                                closedConnected = connected;
                                ++closed;
                            },
                            Log());
    client.Start(service.Address(), "first", "wire-test");
    QVERIFY(service.Accept() >= 0);

    // Frames of 1 MB until the client refuses one; far more than the queue and
    // the socket buffers hold together. A sender blocked by the service shows as a
    // sending thread that does not come back.
    const std::string frame(1024 * 1024, 'x');
    const int frames = overflow ? 64 : 4;
    std::future<int> sending = std::async(std::launch::async, [&] {
        int accepted = 0;
        while (accepted < frames && client.Send(frame))
            ++accepted;
        return accepted;
    });
    const bool returned = sending.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    if (!returned)
        service.Drop();  // lets a blocked sender out before the failure is reported
    QVERIFY2(returned, "Send waited for a service that does not read");
    const int accepted = sending.get();

    if (overflow) {
        QVERIFY(accepted < frames);
        // Refused only when the refused frame would have taken the queue past its
        // bound: the frames accepted before it (some perhaps still queued, if the
        // writer had not started yet) and it, with their 4-byte length prefixes.
        QVERIFY((accepted + 1) * (frame.size() + sizeof(std::uint32_t)) > wire::WireClient::kMaxQueuedBytes);
        QTRY_COMPARE(closed.load(), 1);
        QVERIFY(closedConnected);
        QVERIFY(!client.Send("after the overflow"));
    } else {
        QCOMPARE(accepted, frames);
        std::future<void> closing = std::async(std::launch::async, [&] { client.Close(); });
        const bool closeReturned = closing.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
        if (!closeReturned)
            service.Drop();
        QVERIFY2(closeReturned, "Close waited for a service that does not read");
        QCOMPARE(closed.load(), 0);
    }
}

QTEST_GUILESS_MAIN(WireClientTest)
#include "tst_wire_client.moc"
