// A second member of a class's IM group with a board of its own, in a process of
// its own (the Nuvix library holds one sign-in and one registration per receive
// function per process, so a second board with the sync channel needs a second
// process). Driven over stdin and stdout by BoardPeer.
//
//   slatrix_board_peer <user id> <class id> <sdk app id>
//
// The first line on stdin is the user signature (kept off the command line). The
// program signs in to the classroom service (CLASSVUE_CLASSROOM_ADDRESS), joins the
// class group, starts a board with the IM sync channel on the board page
// (CLASSVUE_BOARD_PAGE_HOST) and prints "ready", or "failed <what>" and exits 1.
// Then one reply line per command line:
//   items             -> items <JSON array of the current board's item ids>
//   draw <points>     -> drew true|false    (points: JSON [[x, y], ...], pen tool)
//   added             -> added <n>: addSyncData calls the page has received
//   host              -> host {"syncData": n, "problems": [...]}: what reached the
//                        board's host (onSLXSyncData calls, errors and warnings)
//   stamps            -> stamps <JSON array of [steady-clock ns, message array
//                        text, steady-clock ns]>: every message array the library
//                        handed to this process, stamped by a receive function
//                        registered after the board's, so just after the board's
//                        AddSyncData ran, and (last) by one registered before the
//                        board's, as the library began handing it over
//   tell on|off       -> tell on|off: while on, every message array received also
//                        prints "got" at once, so the driver can send the next
//                        stroke as soon as one has arrived
//   quit, or the end of stdin -> the board is destroyed, "bye", exit 0
// The program also ends when its parent does.

#include "EventWaits.h"
#include "NuvixApi.h"
#include "Slatrix.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <sys/prctl.h>
#include <unistd.h>

namespace {

constexpr int kAlreadyMember = 10013;

void Say(const QByteArray& line)
{
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

using testsupport::WaitUntil;

void Completed(int32_t code, const char*, const char*, void* userData)
{
    *static_cast<int*>(userData) = code;
}

class PeerCallback : public SlatrixCallback {
public:
    bool initialised = false;
    int syncData = 0;
    QJsonArray problems;

    void onSLXError(SlatrixErrorCode code, const char* msg) override
    {
        problems.append(QStringLiteral("error %1 %2").arg(code).arg(QString::fromUtf8(msg)));
    }
    void onSLXWarning(SlatrixWarningCode code, const char* msg) override
    {
        problems.append(QStringLiteral("warning %1 %2").arg(code).arg(QString::fromUtf8(msg)));
    }
    void onSLXInit() override { initialised = true; }
    void onSLXSyncData(const char*) override { ++syncData; }
};

// Message arrays as they reached this process, with their arrival time.
struct Arrivals {
    std::vector<std::pair<qint64, std::string>> stamped;
    std::vector<qint64> entered;
    bool receiving = false;  // both functions are registered
    bool tell = false;

    static qint64 Now()
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    // Registered before the board's receive function.
    static void Enter(const char*, void* userData)
    {
        auto* self = static_cast<Arrivals*>(userData);
        if (self->receiving)
            self->entered.push_back(Now());
    }

    // Registered after it.
    static void Receive(const char* json, void* userData)
    {
        auto* self = static_cast<Arrivals*>(userData);
        self->stamped.emplace_back(Now(), json ? json : "");
        if (self->tell)
            Say("got");
    }
};

class Peer {
public:
    Peer(SlatrixController* board, PeerCallback& callback, Arrivals& arrivals)
        : board_(board),
          callback_(callback),
          arrivals_(arrivals)
    {
    }

    // Runs one command; false when the program should end.
    bool Run(const QByteArray& line)
    {
        const int space = line.indexOf(' ');
        const QByteArray command = space < 0 ? line : line.left(space);
        const QByteArray argument = space < 0 ? QByteArray() : line.mid(space + 1);
        if (command == "items") {
            Say("items " + QJsonDocument(ItemIds()).toJson(QJsonDocument::Compact));
        } else if (command == "draw") {
            // Re-written from the parsed points, so only numbers reach the script.
            const QJsonDocument points = QJsonDocument::fromJson(argument);
            bool drew = false;
            if (points.isArray()) {
                const QByteArray expression = "test.draw(" + points.toJson(QJsonDocument::Compact) + ", {tool: 1})";
                drew = Experimental(expression).toBool();
            }
            Say(drew ? "drew true" : "drew false");
        } else if (command == "added") {
            const QJsonValue added =
                Experimental("test.callLog().filter(function (e) { return e.name === 'addSyncData'; }).length");
            Say("added " + QByteArray::number(added.toInt(-1)));
        } else if (command == "host") {
            const QJsonObject host{{"syncData", callback_.syncData}, {"problems", callback_.problems}};
            Say("host " + QJsonDocument(host).toJson(QJsonDocument::Compact));
        } else if (command == "stamps") {
            QJsonArray stamps;
            for (size_t i = 0; i < arrivals_.stamped.size(); ++i) {
                const auto& arrival = arrivals_.stamped[i];
                const qint64 entered = i < arrivals_.entered.size() ? arrivals_.entered[i] : arrival.first;
                stamps.append(QJsonArray{QString::number(arrival.first), QString::fromStdString(arrival.second),
                                         QString::number(entered)});
            }
            Say("stamps " + QJsonDocument(stamps).toJson(QJsonDocument::Compact));
        } else if (command == "tell") {
            arrivals_.tell = argument == "on";
            Say(arrivals_.tell ? "tell on" : "tell off");
        } else if (command == "quit") {
            return false;
        } else {
            Say("unknown");
        }
        return true;
    }

private:
    // A page expression's answer; a getter that timed out under load is asked again.
    QJsonValue Experimental(const QByteArray& expression)
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            const char* text = board_->CallExperimentalAPI(expression.constData());
            if (text && *text)
                return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
        }
        return QJsonValue();
    }

    QJsonArray ItemIds()
    {
        const QJsonObject state = Experimental("test.state()").toObject();
        const QString current = state.value("currentBoard").toString();
        for (const QJsonValue& file : state.value("files").toArray()) {
            for (const QJsonValue& b : file.toObject().value("boards").toArray()) {
                if (b.toObject().value("id").toString() == current)
                    return b.toObject().value("itemIds").toArray();
            }
        }
        return {};
    }

    SlatrixController* board_;
    PeerCallback& callback_;
    Arrivals& arrivals_;
};

}  // namespace

int main(int argc, char** argv)
{
    // Never outlive the test or benchmark that started this program.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() == 1)
        return 1;
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <user id> <class id> <sdk app id>\n", argv[0]);
        return 2;
    }
    const std::string userId = argv[1];
    const std::string groupId = argv[2];
    bool classOk = false;
    bool appOk = false;
    const uint32_t classId = QByteArray(argv[2]).toUInt(&classOk);
    const uint64_t sdkAppId = QByteArray(argv[3]).toULongLong(&appOk);
    if (!classOk || !appOk) {
        Say("failed bad class id or sdk app id");
        return 2;
    }

    // Read byte by byte: what follows the line belongs to the command reader.
    std::string userSig;
    char c = 0;
    while (read(STDIN_FILENO, &c, 1) == 1 && c != '\n')
        userSig.push_back(c);
    if (c != '\n') {
        Say("failed no user signature");
        return 1;
    }

    QTemporaryDir data;
    const QByteArray config = QJsonDocument(QJsonObject{{"sdk_config_log_file_path", data.filePath("nuvix")},
                                                        {"sdk_config_config_file_path", data.filePath("nuvix")}})
                                  .toJson(QJsonDocument::Compact);
    if (ZOLInit(sdkAppId, config.constData()) != 0) {
        Say("failed ZOLInit");
        return 1;
    }
    int login = -1;
    if (ZOLLogin(userId.c_str(), userSig.c_str(), &Completed, &login) != 0 ||
        !WaitUntil([&] { return login != -1; }, 10000) || login != 0) {
        Say("failed sign-in " + QByteArray::number(login));
        ZOLUninit();
        return 1;
    }
    int joined = -1;
    if (ZOLGroupJoin(groupId.c_str(), nullptr, &Completed, &joined) != 0 ||
        !WaitUntil([&] { return joined != -1; }, 10000) || (joined != 0 && joined != kAlreadyMember)) {
        Say("failed group join " + QByteArray::number(joined));
        ZOLUninit();
        return 1;
    }

    Arrivals arrivals;
    ZOLAddRecvNewMsgCallback(&Arrivals::Enter, &arrivals);
    PeerCallback callback;
    SlatrixController* board = CreateSlatrixController(false);
    if (!board) {
        Say("failed no controller");
        ZOLUninit();
        return 1;
    }
    board->AddCallback(&callback);
    SlatrixAuthParam auth;
    auth.sdkAppId = static_cast<int32_t>(sdkAppId);
    auth.userId = userId.c_str();
    auth.userSig = "not-read-by-the-board";
    SlatrixInitParam param;
    param.imSyncEnable = true;
    board->Init(auth, classId, param);
    if (!WaitUntil([&] { return callback.initialised; }, 60000)) {
        Say("failed the board did not start");
        board->RemoveCallback(&callback);
        DestroySlatrixController(&board);
        ZOLUninit();
        return 1;
    }
    ZOLAddRecvNewMsgCallback(&Arrivals::Receive, &arrivals);
    arrivals.receiving = true;
    Say("ready");

    Peer peer(board, callback, arrivals);
    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char chunk[4096];
        const ssize_t got = read(STDIN_FILENO, chunk, sizeof chunk);
        if (got <= 0) {
            input.setEnabled(false);
            app.quit();
            return;
        }
        pending.append(chunk, static_cast<int>(got));
        int end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (!peer.Run(line)) {
                input.setEnabled(false);
                app.quit();
                return;
            }
        }
    });
    app.exec();

    ZOLRemoveRecvNewMsgCallback(&Arrivals::Receive);
    ZOLRemoveRecvNewMsgCallback(&Arrivals::Enter);
    board->RemoveCallback(&callback);
    DestroySlatrixController(&board);
    // Time for the browser to close and the channel to go on this thread.
    testsupport::RunEventsFor(500);
    int logout = -1;
    if (ZOLLogout(&Completed, &logout) == 0)
        WaitUntil([&] { return logout != -1; }, 5000);
    ZOLUninit();
    Say("bye");
    return 0;
}
