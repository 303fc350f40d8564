#include "SchoolStandin.h"
#include "web/WebPaths.h"

#include <QApplication>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <QtTest>

namespace {

// Request target the page polls for the sign-in answer; its request count shows whether the page
// is still asking.
const QString kAnswerPath = QStringLiteral("/wap/plLogin/answer");

// What the client registers on the channel under the name "content".
class PageContent : public QObject {
    Q_OBJECT
public:
    // Every text the page has handed over, in arrival order; tests use its size to count
    // handovers.
    QStringList texts;
public slots:
    // Called from the page's JavaScript through the channel; the text is appended before the
    // signal goes out, so a receiver of received already finds it in texts.
    void receiveText(const QString& str)
    {
        texts << str;
        emit received(str);
    }
signals:
    void received(const QString& str);
};

}  // namespace

class TestSignInPage : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void handsOverAnswerChosenBeforeLoad_data();
    void handsOverAnswerChosenBeforeLoad();
    void handsOverAnswerChosenLater();
    void scanLinkTakesScanAnswer();

private:
    void openPage();

    school::SchoolStandin* standin_ = nullptr;
    QWebEngineView* view_ = nullptr;
    QWebChannel* channel_ = nullptr;
    PageContent* content_ = nullptr;
};

void TestSignInPage::init()
{
    standin_ = new school::SchoolStandin;
    QVERIFY(standin_->Start());
    view_ = new QWebEngineView;
    view_->resize(370, 430);
    // The channel is a child of the view and goes away with it, while content_ has no parent and
    // is deleted on its own in cleanup.
    channel_ = new QWebChannel(view_);
    content_ = new PageContent;
    channel_->registerObject(QStringLiteral("content"), content_);
    // The channel is set on the page before any load, so the page's script can find the "content"
    // object as soon as it connects.
    view_->page()->setWebChannel(channel_);
}

void TestSignInPage::cleanup()
{
    // The view goes first, which also destroys its child channel, so nothing that still holds
    // content_ is left when content_ is deleted.
    delete view_;
    view_ = nullptr;
    delete content_;
    content_ = nullptr;
    delete standin_;
    standin_ = nullptr;
}

void TestSignInPage::openPage()
{
    // The spy exists before load starts, so an early loadFinished is not missed; its first
    // argument is the success flag compared below.
    QSignalSpy loaded(view_, &QWebEngineView::loadFinished);
    view_->load(QUrl(standin_->BaseUrl() + QLatin1String(school::paths::kSignInPage)));
    view_->show();
    QVERIFY(loaded.wait(testsupport::kWaitLimitMs));
    QCOMPARE(loaded.first().first().toBool(), true);
}

void TestSignInPage::handsOverAnswerChosenBeforeLoad_data()
{
    // Runs the test twice: once with the page on its own, once with an extra channel script
    // injected ahead of it.
    QTest::addColumn<bool>("clientScript");
    QTest::newRow("page alone") << false;
    QTest::newRow("with the client's own channel script") << true;
}

void TestSignInPage::handsOverAnswerChosenBeforeLoad()
{
    QFETCH(bool, clientScript);
    if (clientScript) {
        // The sign-in dialog injects the channel library and opens a channel of its
        // own on the same transport before the page runs; the page must still work.
        QFile library(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        QVERIFY(library.open(QIODevice::ReadOnly));
        QWebEngineScript script;
        script.setName(QStringLiteral("qwebchannel.js"));
        // DocumentCreation in the main world runs the library and the extra channel before any of
        // the page's own scripts, on the same transport the page uses.
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        script.setWorldId(QWebEngineScript::MainWorld);
        script.setRunsOnSubFrames(false);
        script.setSourceCode(
            QString::fromUtf8(library.readAll()) +
            QStringLiteral("\nvar workoutobject;\nnew QWebChannel(qt.webChannelTransport, function(channel) "
                           "{ workoutobject = channel.objects.workoutobject; });\n"));
        view_->page()->scripts().insert(script);
    }
    const QByteArray answer = standin_->Web().SignInAnswerOfStudent(0);
    standin_->GetSignInPage().SetAnswer(answer);
    openPage();

    // QTRY keeps this thread's event loop running, which the channel needs to deliver the page's
    // call.
    QTRY_COMPARE_WITH_TIMEOUT(content_->texts.size(), 1, testsupport::kWaitLimitMs);
    QCOMPARE(content_->texts.first(), QString::fromUtf8(answer));
    // A request for the QR picture shows the page loaded its code image as well as polling.
    QVERIFY(standin_->Http().RequestCount(QStringLiteral("/wap/plLogin/qrcode.png")) >= 1);

    // Exactly once per page load: the page stops asking after handing over.
    const int asked = standin_->Http().RequestCount(kAnswerPath);
    // If the page asked again during this second, the request count would rise and a second text
    // could arrive; equal numbers show polling stopped after the handover.
    QTest::qWait(1000);
    QCOMPARE(content_->texts.size(), 1);
    QCOMPARE(standin_->Http().RequestCount(kAnswerPath), asked);
}

void TestSignInPage::handsOverAnswerChosenLater()
{
    openPage();
    // The page keeps asking while the school has no answer, and hands nothing over.
    // (QTRY, not WaitForRequests: the channel needs this thread's event loop.)
    QTRY_VERIFY_WITH_TIMEOUT(standin_->Http().RequestCount(kAnswerPath) >= 3, testsupport::kWaitLimitMs);
    QVERIFY(content_->texts.isEmpty());

    // Mixes non-ASCII text, quotes, a backslash and an unmatched brace, so the comparison shows
    // the page passes the answer on as plain text without parsing or re-escaping it.
    const QString text = QString::fromUtf8("不是JSON \"quoted\" \\ {");
    standin_->GetSignInPage().SetAnswer(text.toUtf8());
    QTRY_COMPARE_WITH_TIMEOUT(content_->texts.size(), 1, testsupport::kWaitLimitMs);
    QCOMPARE(content_->texts.first(), text);
}

void TestSignInPage::scanLinkTakesScanAnswer()
{
    const QByteArray scan = R"({"flag":1,"jg_info":[{"uid":"20011","jg_name":"x","jg_id":"301"}]})";
    standin_->GetSignInPage().SetScanAnswer(scan);
    openPage();
    // At least one poll has come back with nothing, so anything that arrives afterwards can only
    // come from the scan link.
    QTRY_VERIFY_WITH_TIMEOUT(standin_->Http().RequestCount(kAnswerPath) >= 1, testsupport::kWaitLimitMs);
    QVERIFY(content_->texts.isEmpty());

    view_->page()->runJavaScript(QStringLiteral("document.getElementById('scan').click();"));
    QTRY_COMPARE_WITH_TIMEOUT(content_->texts.size(), 1, testsupport::kWaitLimitMs);
    QCOMPARE(content_->texts.first(), QString::fromUtf8(scan));
    QCOMPARE(standin_->GetSignInPage().Answer().value_or(QByteArray()), scan);
}

int main(int argc, char** argv)
{
    // Qt WebEngine needs shared OpenGL contexts to be requested before the application object
    // exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // A QApplication rather than a core application, because the view is a widget.
    QApplication app(argc, argv);
    TestSignInPage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_signinpage.moc"
