/*
 * Runs a Qt WebEngine view in this process whose page reports integers back through a web channel
 * object, as a baseline for script round trips and script throughput. Start must run first: it
 * creates the view and channel, registers answer_ under the name the page script uses, loads the
 * page and waits for its -2 greeting. RoundTrips and ScriptsPerSecond then run scripts and wait
 * until answer_.last holds the value they expect.
 */
#include "BareEngine.h"

#include "EventWaits.h"

#include <QElapsedTimer>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

const char kPage[] = "<!doctype html><html><head><script src='qrc:///qtwebchannel/qwebchannel.js'></script>"
                     "<script>new QWebChannel(qt.webChannelTransport, function (c) { window.bench = c.objects.bench;"
                     " bench.answer(-2); });</script></head><body></body></html>";

}  // namespace

BareEngine::BareEngine() = default;

BareEngine::~BareEngine()
{
    delete view_;
    delete channel_;
}

bool BareEngine::Start()
{
    view_ = new QWebEngineView;
    channel_ = new QWebChannel;
    channel_->registerObject(QStringLiteral("bench"), &answer_);
    view_->page()->setWebChannel(channel_);
    view_->resize(640, 360);
    view_->show();
    view_->setHtml(QString::fromLatin1(kPage), QUrl(QStringLiteral("http://127.0.0.1/")));
    // last starts at -1, and RoundTrips only sends 0 and up, so -2 can only come from the page's
    // own greeting once its channel is connected.
    return testsupport::WaitUntil([this] { return answer_.last == -2; }, 20000, testsupport::Waiting::Blocking);
}

std::vector<double> BareEngine::RoundTrips(int count)
{
    std::vector<double> micros;
    micros.reserve(count);
    for (int i = 0; i < count; ++i) {
        QElapsedTimer timer;
        timer.start();
        view_->page()->runJavaScript(QStringLiteral("bench.answer(%1);").arg(i));
        // A missed answer within 2 s ends the run early, so the result can hold fewer than count
        // entries.
        if (!testsupport::WaitUntil([this, i] { return answer_.last == i; }, 2000, testsupport::Waiting::Blocking))
            return micros;
        micros.push_back(timer.nsecsElapsed() / 1000.0);
    }
    return micros;
}

double BareEngine::ScriptsPerSecond(int count)
{
    QElapsedTimer timer;
    timer.start();
    // Only the final script answers, with window.n + 1. For example, count 3 sets n to 0 and then
    // 1, and then answers 2, which is count - 1.
    for (int i = 0; i < count - 1; ++i)
        view_->page()->runJavaScript(QStringLiteral("window.n = %1;").arg(i));
    view_->page()->runJavaScript(QStringLiteral("bench.answer(window.n + 1);"));
    if (!testsupport::WaitUntil([this, count] { return answer_.last == count - 1; }, 60000,
                                testsupport::Waiting::Blocking))
        return 0;
    return count / (timer.nsecsElapsed() / 1e9);
}
