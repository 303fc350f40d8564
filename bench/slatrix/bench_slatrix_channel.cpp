// Speed of the board channel on the school stand-in's board page, with the bare
// engine measured in the same run so the figures read as ratios:
//   getter round trip (host call to answer), 2000 calls: median and p99;
//   board event round trip (a command that makes the page raise an event, to the
//     callback on the host's main thread), 2000 events: median and p99;
//   commands per second delivered in order, none lost (checked in the page);
//   board data sync through the classroom service to a second board in a second
//     process (BoardSyncBench): latency over 500 strokes, median and p99, split
//     into its hops (A's engine, IM send, service, B's delivery), and strokes per
//     second delivered in order, none lost, offered at 1000 per second.
// Bare engine: a script in Qt WebEngine in this process answering through its web
// channel (round trip), and separate scripts per second.

#include "BareEngine.h"
#ifdef BENCH_BOARD_PEER_PATH
#include "BoardSyncBench.h"
#include "EventWaits.h"
#endif

#include "SchoolStandin.h"
#include "Slatrix.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Stats {
    double median = 0;
    double p99 = 0;
    double mean = 0;
};

Stats Summarise(std::vector<double> micros)
{
    Stats stats;
    if (micros.empty())
        return stats;
    std::sort(micros.begin(), micros.end());
    stats.median = micros[micros.size() / 2];
    stats.p99 = micros[std::min(micros.size() - 1, static_cast<size_t>(micros.size() * 0.99))];
    double sum = 0;
    for (double m : micros)
        sum += m;
    stats.mean = sum / micros.size();
    return stats;
}

class BenchCallback : public SlatrixCallback {
public:
    bool initialised = false;
    int gotoEvents = 0;
    void onSLXError(SlatrixErrorCode code, const char* msg) override
    {
        std::fprintf(stderr, "board error %d %s\n", code, msg);
    }
    void onSLXWarning(SlatrixWarningCode, const char*) override {}
    void onSLXInit() override { initialised = true; }
    void onSLXGotoBoard(const char*, const char*) override { ++gotoEvents; }
};

void Print(const char* what, const Stats& stats)
{
    std::printf("%-44s median %8.3f ms   p99 %8.3f ms   mean %8.3f ms\n", what, stats.median / 1000.0,
                stats.p99 / 1000.0, stats.mean / 1000.0);
}

}  // namespace

int main(int argc, char** argv)
{
    // The bare engine runs in this process; as root, Qt WebEngine only starts
    // without its sandbox (the render process does the same for itself).
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const int rounds = 2000;
    const int commands = 15000;

    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    school::SchoolStandin standin;
    if (!standin.Start(0)) {
        std::fprintf(stderr, "the school stand-in did not start\n");
        return 1;
    }
    qputenv("CLASSVUE_BOARD_PAGE_HOST", standin.BaseUrl().toUtf8());
    // BENCH_SLATRIX_LOG keeps the engine's log (with its microsecond time stamps)
    // for a look at where the time goes.
    const QByteArray keptLog = qgetenv("BENCH_SLATRIX_LOG");
    SetSlatrixLogFilePath(keptLog.isEmpty() ? data.filePath(QStringLiteral("slatrix.log")).toUtf8().constData()
                                            : keptLog.constData());
    SlatrixController* controller = CreateSlatrixController(false);
    if (!controller) {
        std::fprintf(stderr, "no controller\n");
        return 1;
    }
    BenchCallback callback;
    controller->AddCallback(&callback);
    SlatrixInitParam param;
    param.imSyncEnable = false;
    controller->Init(SlatrixAuthParam(), 1, param);
    if (!testsupport::WaitUntil([&] { return callback.initialised; }, 30000, testsupport::Waiting::Blocking)) {
        std::fprintf(stderr, "the board did not start\n");
        return 1;
    }
    controller->SetDataSyncEnable(false);
    controller->SetBrushThin(1);
    for (int i = 0; i < 200; ++i)
        controller->GetBrushThin();

    // The bare engine, started now so that its round trips and the getter's can
    // be measured in alternating blocks: a machine whose speed drifts during the
    // run then affects both alike.
    BareEngine bare;
    const bool bareStarted = bare.Start();
    if (!bareStarted)
        std::fprintf(stderr, "the bare engine did not start\n");
    else
        bare.RoundTrips(200);

    // Getter round trips, alternating with the bare engine's.
    std::vector<double> getter;
    std::vector<double> bareTrips;
    int wrong = 0;
    const int block = 200;
    for (int done = 0; done < rounds; done += block) {
        for (int i = 0; i < block; ++i) {
            QElapsedTimer timer;
            timer.start();
            const uint32_t thin = controller->GetBrushThin();
            getter.push_back(timer.nsecsElapsed() / 1000.0);
            if (thin != 1)
                ++wrong;
        }
        if (bareStarted) {
            const std::vector<double> trips = bare.RoundTrips(block);
            bareTrips.insert(bareTrips.end(), trips.begin(), trips.end());
        }
    }

    // Event round trips: alternate between two boards; each move raises
    // SLX_GOTOBOARD.
    controller->AddBoard("");
    controller->PrevBoard(false);
    testsupport::RunEventsFor(300, testsupport::Waiting::Blocking);
    std::vector<double> events;
    for (int i = 0; i < rounds; ++i) {
        const int before = callback.gotoEvents;
        QElapsedTimer timer;
        timer.start();
        if (i % 2 == 0)
            controller->NextBoard(false);
        else
            controller->PrevBoard(false);
        if (!testsupport::WaitUntil([&] { return callback.gotoEvents > before; }, 2000,
                                    testsupport::Waiting::Blocking)) {
            std::fprintf(stderr, "event %d never came\n", i);
            break;
        }
        events.push_back(timer.nsecsElapsed() / 1000.0);
    }

    // Event round trips with no board work in the page: the page raises the event
    // from a hook call and answers; the event reaches the host's main thread after
    // the answer has returned.
    std::vector<double> hookEvents;
    for (int i = 0; i < rounds; ++i) {
        const int before = callback.gotoEvents;
        QElapsedTimer timer;
        timer.start();
        controller->CallExperimentalAPI("test.raise('callback', 'SLX_GOTOBOARD', 'b', 'f')");
        if (!testsupport::WaitUntil([&] { return callback.gotoEvents > before; }, 2000,
                                    testsupport::Waiting::Blocking)) {
            std::fprintf(stderr, "hook event %d never came\n", i);
            break;
        }
        hookEvents.push_back(timer.nsecsElapsed() / 1000.0);
    }

    // A hook expression's answer; after a time-out the late answer is waited out,
    // so it cannot land in the next call of the same getter.
    auto ask = [&](const std::string& expression) -> std::string {
        const char* answer = controller->CallExperimentalAPI(expression.c_str());
        if (answer && *answer)
            return answer;
        testsupport::RunEventsFor(3000, testsupport::Waiting::Blocking);
        return "(no answer in time)";
    };

    // Commands per second, in order and none lost.
    const std::string from = ask("test.clearCallLog()");
    QElapsedTimer burst;
    burst.start();
    for (int i = 0; i < commands; ++i)
        controller->SetBrushThin(static_cast<uint32_t>(i));
    const double sendSeconds = burst.nsecsElapsed() / 1e9;
    bool delivered = false;
    for (int attempt = 0; attempt < 100 && !delivered; ++attempt)
        delivered = controller->GetBrushThin() == static_cast<uint32_t>(commands - 1);
    const double commandSeconds = burst.nsecsElapsed() / 1e9;
    const std::string check = "test.callLog(" + from +
                              ").filter(function (e, k) { return e.name === 'setBrushThin'"
                              " && e.args[0] === k; }).length";
    std::string inOrderCount = ask(check);
    if (inOrderCount == "(no answer in time)")
        inOrderCount = ask(check);
    const std::string loggedCount = ask("test.callLog(" + from + ").length");

    // The host's own share of a command: the same command on a controller without
    // a browser (scope trace lines only), and with the browser (plus the script
    // text and the hand-over to the engine).
    SlatrixController* idle = CreateSlatrixController(false);
    QElapsedTimer hostTimer;
    hostTimer.start();
    for (int i = 0; i < commands; ++i)
        idle->SetBrushThin(static_cast<uint32_t>(i));
    const double idleMicros = hostTimer.nsecsElapsed() / 1000.0 / commands;
    DestroySlatrixController(&idle);
    // Whether the page lets script text be compiled (eval, Function): its content
    // policy decides whether the engine can run queued scripts in one batch.
    const std::string probe = ask("test.callLog.constructor('return 1 + 1')()");

    // Where a command's time goes inside the page: the board function called
    // directly, and the same call run as a script of its own by indirect eval (as
    // the engine runs each queued script).
    std::string direct, evaluated, bareEval;
    if (probe == "2") {
        direct = ask("test.callLog.constructor('var t = performance.now(); for (var i = 0; i < 300; i++)"
                     " board.setBrushThin(i); return (performance.now() - t) / 300;')()");
        evaluated =
            ask("test.callLog.constructor('var t = performance.now(); for (var i = 0; i < 300; i++)"
                " (0, eval)(\\'this.board.setBrushThin(\\' + i + \\');\\'); return (performance.now() - t) / 300;')()");
        bareEval = ask("test.callLog.constructor('var t = performance.now(); for (var i = 0; i < 300; i++)"
                       " (0, eval)(\\'window.n = \\' + i + \\';\\'); return (performance.now() - t) / 300;')()");
    }

    // The bare engine's separate scripts.
    const double bareScripts = bareStarted ? bare.ScriptsPerSecond(commands) : 0;

    const Stats g = Summarise(getter);
    const Stats e = Summarise(events);
    const Stats b = Summarise(bareTrips);
    const Stats h = Summarise(hookEvents);
    std::printf("\nBoard channel against the bare engine (%d round trips each)\n\n", rounds);
    Print("bare engine script -> web channel answer", b);
    Print("getter round trip (GetBrushThin)", g);
    Print("event round trip, page raises from a hook", h);
    Print("event round trip, NextBoard -> onSLXGotoBoard", e);
    if (b.median > 0)
        std::printf("\nratios to the bare engine: getter median %.2fx p99 %.2fx; hook event median %.2fx p99 %.2fx;"
                    " NextBoard event median %.2fx p99 %.2fx\n",
                    g.median / b.median, g.p99 / b.p99, h.median / b.median, h.p99 / b.p99, e.median / b.median,
                    e.p99 / b.p99);
    std::printf("getter answers wrong: %d of %d\n", wrong, rounds);
    std::printf("\ncommands: %d SetBrushThin sent in %.3f s, all run by the page after %.3f s: %.0f commands/s;"
                " %s; in order by the page's call log: %s of %d\n",
                commands, sendSeconds, commandSeconds, delivered ? commands / commandSeconds : 0.0,
                delivered ? "last value seen" : "LAST VALUE NOT SEEN", inOrderCount.c_str(), commands);
    std::printf("host side per command: %.2f us without a browser (trace only), %.2f us with it (send rate)\n",
                idleMicros, sendSeconds * 1e6 / commands);
    std::printf("page compiles script text (eval / Function): %s\n",
                probe == "2" ? "yes" : "no, refused by its content policy");
    std::printf("page's call log holds %s entries since the burst\n", loggedCount.c_str());
    std::printf("bare engine: %.0f separate scripts/s\n", bareScripts);
    if (probe == "2")
        std::printf("\nin the page, per command: board function called directly %s ms; as its own eval'd script %s ms;"
                    " a trivial eval'd script %s ms\n",
                    direct.c_str(), evaluated.c_str(), bareEval.c_str());

    controller->RemoveCallback(&callback);
    DestroySlatrixController(&controller);

#ifdef BENCH_BOARD_PEER_PATH
    const int syncStrokes = 500;
    const int rateStrokes = 3000;
    const int offeredRate = 1000;
    BoardSyncBench sync(standin, QStringLiteral(BENCH_BOARD_PEER_PATH), bareStarted ? &bare : nullptr);
    if (!sync.Run(syncStrokes, rateStrokes, offeredRate))
        return 1;
    const BoardSyncBench::Figures& f = sync.Result();
    const Stats s = Summarise(f.latencyMicros);
    const Stats sb = Summarise(f.bareMicros);
    std::printf("\nBoard data sync through the classroom service, board A here, board B in a second process\n\n");
    Print("bare engine script -> web channel answer", sb);
    Print("stroke raised on A -> AddSyncData run on B", s);
    std::printf("strokes timed %zu of %d (%d without an arrival within 2 s)\n", f.latencyMicros.size(), syncStrokes,
                f.latencyLost);
    if (sb.median > 0)
        std::printf("ratio to the bare engine: median %.2fx (goal within 3x: %s), p99 %.2fx\n", s.median / sb.median,
                    s.median <= 3 * sb.median ? "met" : "MISSED", s.p99 / sb.p99);
    // The hops, from strokes that start further down the path, in the same
    // blocks; each hop is the difference of the medians of neighbouring starts.
    const Stats fromLibrary = Summarise(f.fromLibraryMicros);
    const Stats fromService = Summarise(f.fromServiceMicros);
    const Stats board = Summarise(f.boardMicros);
    std::printf("\nwhere a stroke's time goes (paths to AddSyncData run on B, %zu / %zu strokes):\n",
                f.fromLibraryMicros.size(), f.fromServiceMicros.size());
    Print("  from A's IM library send", fromLibrary);
    Print("  from the service's send", fromService);
    Print("  in B: library hand-over -> AddSyncData", board);
    Print("  on A: the getter that raises the stroke", Summarise(f.raiseMicros));
    Print("  on A: the IM library's send call", Summarise(f.sendCallMicros));
    std::printf("hops by medians: A's engine (page raise -> IM send) %.3f ms; IM send (A's library -> service)"
                " %.3f ms; service (to B's library, loopback included) %.3f ms; B's delivery (its library's hand-over"
                " and AddSyncData) %.3f ms\n",
                (s.median - fromLibrary.median) / 1000.0, (fromLibrary.median - fromService.median) / 1000.0,
                (fromService.median - board.median) / 1000.0, board.median / 1000.0);
    if (sb.median > 0)
        std::printf("hops against the bare round trip: A's engine %.2fx, IM send %.2fx, service %.2fx, B's delivery"
                    " %.2fx\n",
                    (s.median - fromLibrary.median) / sb.median, (fromLibrary.median - fromService.median) / sb.median,
                    (fromService.median - board.median) / sb.median, board.median / sb.median);
    std::printf("\nthroughput: %d strokes offered at %d/s (went out at %.0f/s); received by B %d, %s; on B's page %d,"
                " %s; delivered %.0f strokes/s\n",
                rateStrokes, offeredRate, f.offeredPerSecond, f.received,
                f.receivedInOrder ? "in order, none lost" : "OUT OF ORDER OR LOST", f.onPage,
                f.pageInOrder ? "in order, none lost" : "OUT OF ORDER OR LOST", f.deliveredPerSecond);
#endif
    return 0;
}
