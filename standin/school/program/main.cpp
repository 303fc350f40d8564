// school-standin: the school stand-in with demo data on the fixed demo ports, for
// the demo command. Runs until SIGINT or SIGTERM.
#include "SchoolStandin.h"
#include "web/WebPaths.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr quint16 kDemoWebPort = 18080;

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
    standin.signInPage().setScanAnswer(standin.web().signInAnswerOfStudent(0));
    if (!standin.start(kDemoWebPort)) {
        out << "school-standin: cannot listen on 127.0.0.1:" << kDemoWebPort << Qt::endl;
        return 1;
    }
    out << "school-standin: web service on " << standin.baseUrl() << Qt::endl;
    out << "school-standin: sign-in page " << standin.baseUrl() << school::paths::kSignInPage << Qt::endl;
    out << "school-standin: board page folder " << standin.baseUrl() << school::paths::kBoardPages << Qt::endl;
    const school::DemoData data = standin.web().demoData();
    for (const auto& account : data.accounts) {
        const auto& student = data.students.at(account.student);
        out << "school-standin: demo account " << account.phone << " / " << account.password << "  ("
            << student.name << ", " << student.institutions.size() << " institution(s))" << Qt::endl;
    }
    out << "school-standin: running until Ctrl-C" << Qt::endl;

    const int rc = app.exec();
    standin.stop();
    out << "school-standin: stopped" << Qt::endl;
    return rc;
}
