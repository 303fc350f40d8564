// school-standin: the school stand-in with demo data on the fixed demo ports, for
// the demo command. Runs until SIGINT or SIGTERM.
//
//   --auto-sign-in N   the sign-in page answers by itself as demo student N, so the
//                      client gets past it without a click (headless demo).
//   --ca-file PATH     writes the record service's test CA certificate to PATH, for
//                      the client's CLASSVUE_CA_FILE.
#include "DemoTeacher.h"
#include "SchoolStandin.h"
#include "SettingsDefaults.h"
#include "web/WebPaths.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr quint16 kDemoWebPort = settings_defaults::kDemoWebPort;
constexpr quint16 kDemoClassroomPort = settings_defaults::kDemoClassroomPort;

// The classroom port: the port of CLASSVUE_CLASSROOM_ADDRESS ("host:port"), which the
// client's libraries connect to, else the demo port. The service binds 127.0.0.1 only.
quint16 classroomPort(QTextStream& out)
{
    const QString address = qEnvironmentVariable(settings_defaults::kClassroomAddressVariable);
    if (address.isEmpty()) {
        return kDemoClassroomPort;
    }
    bool ok = false;
    const uint port = address.mid(address.lastIndexOf(QLatin1Char(':')) + 1).toUInt(&ok);
    if (!ok || port == 0 || port > 65535) {
        out << "school-standin: CLASSVUE_CLASSROOM_ADDRESS has no usable port; using " << kDemoClassroomPort
            << Qt::endl;
        return kDemoClassroomPort;
    }
    return quint16(port);
}

int gSignalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    // Only async-signal-safe work here: wake the event loop.
    [[maybe_unused]] const auto written = ::write(gSignalPipe[1], &byte, 1);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The school stand-in with demo data on the demo ports."));
    parser.addHelpOption();
    const QCommandLineOption autoSignIn(
        QStringLiteral("auto-sign-in"),
        QStringLiteral("The sign-in page answers by itself as demo student <N> (0-based)."), QStringLiteral("N"));
    parser.addOption(autoSignIn);
    const QCommandLineOption caFile(QStringLiteral("ca-file"),
                                    QStringLiteral("Writes the record service's test CA certificate to <path>."),
                                    QStringLiteral("path"));
    parser.addOption(caFile);
    parser.process(app);

    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, gSignalPipe) != 0) {
        return 1;
    }
    QSocketNotifier notifier(gSignalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&app] {
        char byte;
        [[maybe_unused]] const auto n = ::read(gSignalPipe[0], &byte, 1);
        app.quit();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);

    school::SchoolStandin standin;
    // The sign-in page offers a link that stands in for scanning its code with the
    // phone app, and signs in as the first demo student.
    standin.GetSignInPage().SetScanAnswer(standin.Web().SignInAnswerOfStudent(0));
    if (parser.isSet(autoSignIn)) {
        bool ok = false;
        const int student = parser.value(autoSignIn).toInt(&ok);
        if (!ok || student < 0 || student >= standin.Web().GetDemoData().students.size()) {
            out << "school-standin: --auto-sign-in wants a demo student number from 0 to "
                << standin.Web().GetDemoData().students.size() - 1 << Qt::endl;
            return 2;
        }
        standin.GetSignInPage().SetAnswer(standin.Web().SignInAnswerOfStudent(student));
        out << "school-standin: the sign-in page answers by itself as demo student " << student << Qt::endl;
    }
    const quint16 roomPort = classroomPort(out);
    if (!standin.Start(kDemoWebPort, roomPort, settings_defaults::kDemoRecordPort, settings_defaults::kDemoNtpPort)) {
        out << "school-standin: cannot listen on 127.0.0.1:" << kDemoWebPort << ", 127.0.0.1:" << roomPort
            << ", 127.0.0.1:" << settings_defaults::kDemoRecordPort
            << " and UDP 127.0.0.1:" << settings_defaults::kDemoNtpPort << Qt::endl;
        return 1;
    }
    // The lesson media are not needed to sign in: a missing program is named in the
    // log and those lessons then fail to play, as without network.
    if (!standin.StartMedia(settings_defaults::kDemoRtmpPort)) {
        out << "school-standin: the lesson media did not fully start (see the log above)" << Qt::endl;
    }
    // Every demo lesson on now has its teacher: the small class, the live chat
    // rooms and the raised hands live without anyone at the other end.
    school::DemoTeacher teacher(standin.Classroom(), standin.Web().GetDemoData());
    teacher.Start();
    out << "school-standin: demo teacher in every lesson on now" << Qt::endl;

    out << "school-standin: web service on " << standin.BaseUrl() << Qt::endl;
    out << "school-standin: live media server on " << standin.Media().LiveBaseUrl() << Qt::endl;
    out << "school-standin: classroom service on " << standin.ClassroomAddress() << Qt::endl;
    out << "school-standin: record service on https://" << standin.Record().Host() << " (CA file "
        << standin.Record().CaFile() << ")" << Qt::endl;
    if (parser.isSet(caFile)) {
        const QString path = parser.value(caFile);
        QFile::remove(path);
        if (!QFile::copy(standin.Record().CaFile(), path)) {
            out << "school-standin: cannot write the CA file " << path << Qt::endl;
            return 1;
        }
        out << "school-standin: record service CA written to " << path << Qt::endl;
    }
    out << "school-standin: network time on UDP " << standin.Ntp().Server() << Qt::endl;
    out << "school-standin: sign-in page " << standin.BaseUrl() << school::paths::kSignInPage << Qt::endl;
    out << "school-standin: board page folder " << standin.BaseUrl() << school::paths::kBoardPages << Qt::endl;
    const school::DemoData data = standin.Web().GetDemoData();
    for (const auto& account : data.accounts) {
        const auto& student = data.students.at(account.student);
        out << "school-standin: demo account " << account.phone << " / " << account.password << "  (" << student.name
            << ", " << student.institutions.size() << " institution(s))" << Qt::endl;
    }
    out << "school-standin: running until Ctrl-C" << Qt::endl;

    const int rc = app.exec();
    teacher.Stop();
    standin.Stop();
    out << "school-standin: stopped" << Qt::endl;
    return rc;
}
