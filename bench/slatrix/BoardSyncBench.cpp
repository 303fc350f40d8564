#include "BoardSyncBench.h"

#include "BareEngine.h"
#include "BoardPeer.h"
#include "EventWaits.h"
#include "NuvixApi.h"
#include "SchoolStandin.h"
#include "Slatrix.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <utility>

namespace {

using testsupport::RunEventsFor;
using testsupport::WaitUntil;

// kGroup and kClassId name the same group, once as text for the service and the IM library, and
// once as a number for the controller and peer.
const std::string kTeacher = "41000";
const std::string kBoardA = "41001";
const QString kBoardB = QStringLiteral("41002");
const std::string kGroup = "1501";
constexpr uint32_t kClassId = 1501;
// Strokes per block on each latency path. It is also the number of bare round trips after each
// block, so the paths alternate in steps of 100.
constexpr int kBlock = 100;

// B's stamps are compared with these values directly, so both processes must read the same steady
// clock.
qint64 SteadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Completion callback for ZOLLogin and ZOLLogout. It writes the result code into the int behind
// userData, which callers preset to -1 and poll for a change.
void Completed(int32_t code, const char*, const char*, void* userData)
{
    *static_cast<int*>(userData) = code;
}

// Reports board A's errors, warnings and any sync data reaching the host on stderr. initialised is
// polled by Run until the board reports init.
class SyncCallback : public SlatrixCallback {
public:
    bool initialised = false;
    void onSLXError(SlatrixErrorCode code, const char* msg) override
    {
        std::fprintf(stderr, "board A error %d %s\n", code, msg);
    }
    void onSLXWarning(SlatrixWarningCode code, const char* msg) override
    {
        std::fprintf(stderr, "board A warning %d %s\n", code, msg);
    }
    void onSLXInit() override { initialised = true; }
    void onSLXSyncData(const char*) override { std::fprintf(stderr, "board A: sync data reached the host\n"); }
};

// A pen stroke of 16 points as the board page writes its sync data.
std::string StrokeData(const std::string& id, int n)
{
    std::string points;
    for (int k = 0; k < 16; ++k) {
        if (k)
            points += ',';
        // Each point is x, y. x steps from 0.05 to 0.8, and y cycles through 16 values offset by
        // n; for example, n 3 and k 0 give y 0.25.
        points += std::to_string(0.05 + 0.05 * k) + ',' + std::to_string(0.1 + ((n + k) % 16) * 0.05);
    }
    // The id is inserted unescaped between raw string pieces, so it must not contain quotes.
    // Arrivals later reads item.id back out of this JSON.
    return R"J({"v":1,"op":"item","b":"#DEFAULT","item":{"id":")J" + id +
           R"J(","t":"pen","c":"rgba(255, 0, 0, 1)","w":100,"pts":[)J" + points + "]}}";
}

// The page raises SLX_SYNCDATA with the stroke from a hook, as after a drawn
// stroke; an expression for CallExperimentalAPI.
std::string RaiseExpression(const std::string& id, int n)
{
    // The stroke JSON is wrapped in single quotes, so its double quotes need no escaping.
    return "test.raise('callback', 'SLX_SYNCDATA', '" + StrokeData(id, n) + "')";
}

// Raises strokes first .. end - 1 in one call; true when the page raised them all.
bool RaiseStrokes(SlatrixController* board, const std::string& idPrefix, int first, int end)
{
    std::string expression;
    for (int n = first; n < end; ++n) {
        // Several strokes become one expression. From the second one on, each raise is prefixed
        // with this.board. and joined with &&, so one answer covers the whole batch.
        if (n > first)
            expression += " && this.board.";
        expression += RaiseExpression(idPrefix + std::to_string(n), n);
    }
    const char* answer = board->CallExperimentalAPI(expression.c_str());
    // A null answer counts as failure, as does any text other than true.
    return answer && std::string(answer) == "true";
}

// The board's sync message as board A's channel hands it to the IM library.
std::string SyncMessage(const std::string& data)
{
    // The stroke JSON travels as custom_elem_data, under the same extension name that the service
    // path in Run sends with.
    const QJsonObject element{
        {"elem_type", 3}, {"custom_elem_ext", "QVWhiteBoardExt"}, {"custom_elem_data", QString::fromStdString(data)}};
    const QJsonObject message{{"message_elem_array", QJsonArray{element}}};
    return QJsonDocument(message).toJson(QJsonDocument::Compact).toStdString();
}

// Send completion is not awaited; only arrival on B is timed.
void Ignored(int32_t, const char*, const char*, void*)
{
}

// Item id -> first arrival in B's process, from the peer's stamps; entered: the
// same for when B's library began handing the message over.
std::map<QString, qint64> Arrivals(const QJsonArray& stamps, std::vector<QString>* order,
                                   std::map<QString, qint64>* entered = nullptr)
{
    std::map<QString, qint64> arrivals;
    for (const QJsonValue& stamp : stamps) {
        // Each stamp is an array of strings: [0] is B's arrival time, [1] is the received messages
        // as JSON text, and [2] is when B's library began the hand-over. Both times are
        // nanoseconds, like SteadyNs.
        const qint64 at = stamp.toArray().at(0).toString().toLongLong();
        const qint64 enteredAt = stamp.toArray().at(2).toString().toLongLong();
        const QJsonArray messages = QJsonDocument::fromJson(stamp.toArray().at(1).toString().toUtf8()).array();
        for (const QJsonValue& message : messages) {
            for (const QJsonValue& element : message.toObject().value("message_elem_array").toArray()) {
                const QJsonObject data =
                    QJsonDocument::fromJson(element.toObject().value("custom_elem_data").toString().toUtf8()).object();
                const QString id = data.value("item").toObject().value("id").toString();
                // Elements without an item id are skipped.
                if (id.isEmpty())
                    continue;
                if (order)
                    order->push_back(id);
                // emplace keeps the first stamp for an id, so a repeated delivery never moves its
                // arrival later. order still records every occurrence, duplicates included.
                arrivals.emplace(id, at);
                if (entered)
                    entered->emplace(id, enteredAt);
            }
        }
    }
    return arrivals;
}

}  // namespace

// standin must outlive the bench. A null bare skips the bare round trips.
BoardSyncBench::BoardSyncBench(school::SchoolStandin& standin, QString peerProgram, BareEngine* bare)
    : standin_(standin),
      peerProgram_(std::move(peerProgram)),
      bare_(bare)
{
}

bool BoardSyncBench::Run(int latencyStrokes, int throughputStrokes, int offeredPerSecond)
{
    // Resets the figures so that each Run starts from zero.
    figures_ = Figures();
    classroom::ClassroomService& service = standin_.Classroom();
    qputenv("CLASSVUE_CLASSROOM_ADDRESS", standin_.ClassroomAddress().toUtf8());
    service.SignIn(kTeacher);
    service.CreateGroup(kTeacher, kGroup);

    QTemporaryDir data;
    // The log and config files go into a temporary directory that is removed when Run returns.
    const QByteArray config = QJsonDocument(QJsonObject{{"sdk_config_log_file_path", data.filePath("nuvix")},
                                                        {"sdk_config_config_file_path", data.filePath("nuvix")}})
                                  .toJson(QJsonDocument::Compact);
    // -1 means no answer yet. The chain stops at the first failure: ZOLInit, the login call, a 10
    // s time-out or a nonzero login code. It then uninitialises the library before returning
    // false.
    int login = -1;
    if (ZOLInit(static_cast<uint64_t>(service.SdkAppId()), config.constData()) != 0 ||
        ZOLLogin(kBoardA.c_str(), service.MakeUserSig(kBoardA).c_str(), &Completed, &login) != 0 ||
        !WaitUntil([&] { return login != -1; }, 10000, testsupport::Waiting::Blocking) || login != 0) {
        std::fprintf(stderr, "board A did not sign in (%d)\n", login);
        ZOLUninit();
        return false;
    }
    // Board A joins as a member, so later group sends, including the service's, reach it too.
    service.JoinGroup(kBoardA, kGroup);

    SyncCallback callback;
    SlatrixController* board = CreateSlatrixController(false);
    board->AddCallback(&callback);
    SlatrixAuthParam auth;
    auth.sdkAppId = static_cast<int32_t>(service.SdkAppId());
    auth.userId = kBoardA.c_str();
    auth.userSig = "";
    SlatrixInitParam param;
    // Board A's sync data goes over the IM channel; this is the path the latency strokes travel.
    param.imSyncEnable = true;
    board->Init(auth, kClassId, param);
    BoardPeer peer;
    // && short-circuits, so the peer is only started once A reported init within 30 s.
    const bool started = WaitUntil([&] { return callback.initialised; }, 30000, testsupport::Waiting::Blocking) &&
                         peer.Start(peerProgram_, kBoardB, kClassId, service.SdkAppId(),
                                    QByteArray::fromStdString(service.MakeUserSig(kBoardB.toStdString())));
    if (!started) {
        std::fprintf(stderr, "the boards did not start: %s\n", qPrintable(peer.Problem()));
    } else {
        // Latency: one stroke in flight at a time, the next raised as soon as B
        // has told of the last (as the bare engine's round trips follow one
        // another); the bare engine's round trips in alternating blocks.
        // The hops' strokes go in blocks of their own between the raised ones.
        // The service's strokes reach board A too (a member), whose page draws
        // them: the library's block comes between, so that A's page is idle
        // again when the next raised stroke comes.
        std::map<QString, qint64> sent;
        // Each map holds id -> send time. An entry is only made for strokes whose arrival B
        // reported within 2 s.
        std::map<QString, qint64> sentByLibrary;
        std::map<QString, qint64> sentByService;
        // Arrival reports are on only around the timed phases, in which WaitForArrival paces each
        // next send.
        peer.TellArrivals(true);
        for (int done = 0; done < latencyStrokes; done += kBlock) {
            // The last block may be short; for example, 250 strokes run as blocks of 100, 100 and
            // 50.
            const int end = std::min(latencyStrokes, done + kBlock);
            for (int i = done; i < end; ++i) {
                const qint64 at = SteadyNs();
                // The send time is taken before the raise call, so the latency includes the page's
                // raise. raiseMicros holds the call alone.
                const bool raised = RaiseStrokes(board, "bench-latency-", i, i + 1);
                figures_.raiseMicros.push_back((SteadyNs() - at) / 1000.0);
                if (raised && peer.WaitForArrival(2000))
                    sent.emplace(QStringLiteral("bench-latency-%1").arg(i), at);
            }
            for (int i = done; i < end; ++i) {
                const std::string id = "bench-service-" + std::to_string(i);
                const std::string data = StrokeData(id, i);
                const qint64 at = SteadyNs();
                // The teacher account sends the same stroke format into the group, a path that
                // skips both A's page and its IM library.
                if (service.SendCustom(kTeacher, 2, kGroup, data, "QVWhiteBoardExt") == 0 && peer.WaitForArrival(2000))
                    sentByService.emplace(QString::fromStdString(id), at);
            }
            for (int i = done; i < end; ++i) {
                const std::string id = "bench-library-" + std::to_string(i);
                const std::string message = SyncMessage(StrokeData(id, i));
                const qint64 at = SteadyNs();
                // A's IM library sends the message itself, skipping A's page. sendCallMicros holds
                // the duration of the call alone.
                const bool accepted =
                    ZOLMsgSendNewMsg(kGroup.c_str(), kZOLConv_Group, message.c_str(), &Ignored, nullptr) == 0;
                figures_.sendCallMicros.push_back((SteadyNs() - at) / 1000.0);
                if (accepted && peer.WaitForArrival(2000))
                    sentByLibrary.emplace(QString::fromStdString(id), at);
            }
            if (bare_) {
                const std::vector<double> trips = bare_->RoundTrips(kBlock);
                figures_.bareMicros.insert(figures_.bareMicros.end(), trips.begin(), trips.end());
            }
        }
        peer.TellArrivals(false);
        std::map<QString, qint64> entered;
        const std::map<QString, qint64> arrived = Arrivals(peer.Stamps(), nullptr, &entered);
        // Starts at every stroke and drops by one per matched arrival. Strokes whose raise failed
        // or whose wait timed out therefore count as lost.
        figures_.latencyLost = latencyStrokes;
        for (const auto& stroke : sent) {
            const auto arrival = arrived.find(stroke.first);
            if (arrival == arrived.end())
                continue;
            --figures_.latencyLost;
            figures_.latencyMicros.push_back((arrival->second - stroke.second) / 1000.0);
            // B's share only: its arrival stamp minus when its library began handing the message
            // over.
            figures_.boardMicros.push_back((arrival->second - entered.at(stroke.first)) / 1000.0);
        }
        // Strokes on these paths without an arrival are just left out of their hop figures.
        for (const auto& stroke : sentByLibrary) {
            const auto arrival = arrived.find(stroke.first);
            if (arrival != arrived.end())
                figures_.fromLibraryMicros.push_back((arrival->second - stroke.second) / 1000.0);
        }
        for (const auto& stroke : sentByService) {
            const auto arrival = arrived.find(stroke.first);
            if (arrival != arrived.end())
                figures_.fromServiceMicros.push_back((arrival->second - stroke.second) / 1000.0);
        }

        // Throughput: strokes offered on a fixed schedule, stroke n due at
        // first + n intervals; the strokes due by the time a call returns go out
        // together in the next call, each still raised as an event of its own.
        const qint64 interval = 1000000000LL / offeredPerSecond;
        peer.TellArrivals(true);
        // The schedule's origin. It is also the start of the span that deliveredPerSecond uses.
        const qint64 first = SteadyNs();
        qint64 last = first;
        int raised = 0;
        while (raised < throughputStrokes) {
            // due counts the strokes whose time has come, capped at the total. For example, at
            // 1000 per second the interval is 1,000,000 ns, and 2.5 ms after first due is 3, so
            // strokes 0 to 2 are due.
            const int due = static_cast<int>(std::min<qint64>(throughputStrokes, (SteadyNs() - first) / interval + 1));
            if (due <= raised) {
                // Nothing new is due, so this thread's events run before the next look at the
                // clock.
                QCoreApplication::processEvents(QEventLoop::AllEvents);
                continue;
            }
            last = SteadyNs();
            // offered only grows when the batch raise succeeds, but raised advances either way, so
            // a failed batch is skipped, not retried.
            if (RaiseStrokes(board, "bench-rate-", raised, due))
                figures_.offered += due - raised;
            raised = due;
        }
        // n strokes span n - 1 intervals; for example, 3000 strokes going out over 2.999 s give
        // 1000 per second.
        figures_.offeredPerSecond = throughputStrokes > 1 ? (throughputStrokes - 1) / ((last - first) / 1e9) : 0;
        // The arrivals are waited for first: asking B's page while its page still
        // works through the strokes would hold up B's main thread, and with it
        // the arrivals behind.
        for (int arrivals = 0; arrivals < figures_.offered && peer.WaitForArrival(10000); ++arrivals) {
        }
        peer.TellArrivals(false);
        // The strokes B's page should hold: every one timed on a latency path, plus the offered
        // ones.
        const int expectedOnPage = static_cast<int>(figures_.latencyMicros.size() + figures_.fromLibraryMicros.size() +
                                                    figures_.fromServiceMicros.size()) +
                                   figures_.offered;
        // Polls up to 300 times with 200 ms of events each, 60 s at most, until B's count reaches
        // that total.
        for (int attempt = 0; attempt < 300 && peer.AddedSyncData() < expectedOnPage; ++attempt)
            RunEventsFor(200, testsupport::Waiting::Blocking);

        std::vector<QString> order;
        // The stamps cover only the throughput phase here. order keeps arrival order with
        // duplicates, and only the rate strokes are kept below.
        const std::map<QString, qint64> rateArrivals = Arrivals(peer.Stamps(), &order);
        std::vector<QString> expected;
        for (int i = 0; i < throughputStrokes; ++i)
            expected.push_back(QStringLiteral("bench-rate-%1").arg(i));
        std::vector<QString> received;
        qint64 lastArrival = first;
        for (const QString& id : order) {
            if (!id.startsWith(QStringLiteral("bench-rate-")))
                continue;
            received.push_back(id);
            lastArrival = std::max(lastArrival, rateArrivals.at(id));
        }
        figures_.received = static_cast<int>(received.size());
        // Equality with bench-rate-0 to n-1 means each stroke arrived exactly once and in order.
        figures_.receivedInOrder = received == expected;
        // Without a rate stroke arriving after first, deliveredPerSecond stays 0.
        if (lastArrival > first)
            figures_.deliveredPerSecond = figures_.received / ((lastArrival - first) / 1e9);
        std::vector<QString> onPage;
        for (const QString& id : peer.ItemIds()) {
            if (id.startsWith(QStringLiteral("bench-rate-")))
                onPage.push_back(id);
        }
        figures_.onPage = static_cast<int>(onPage.size());
        // The same check against the item ids on B's page.
        figures_.pageInOrder = onPage == expected;
        const QJsonObject peerHost = peer.Host();
        // B's host is printed when its syncData count is nonzero or it lists problems.
        if (peerHost.value("syncData").toInt() != 0 || !peerHost.value("problems").toArray().isEmpty())
            std::fprintf(stderr, "board B's host: %s\n",
                         QJsonDocument(peerHost).toJson(QJsonDocument::Compact).constData());
    }

    // The peer and board A's controller are torn down whether or not the boards started.
    peer.Stop();
    board->RemoveCallback(&callback);
    DestroySlatrixController(&board);
    // Time for the browser to close and the channel to go on this thread.
    RunEventsFor(500, testsupport::Waiting::Blocking);
    int logout = -1;
    // Logout's completion is only awaited, for up to 5 s, when the call was accepted; ZOLUninit
    // runs either way.
    if (ZOLLogout(&Completed, &logout) == 0)
        WaitUntil([&] { return logout != -1; }, 5000, testsupport::Waiting::Blocking);
    ZOLUninit();
    return started;
}
