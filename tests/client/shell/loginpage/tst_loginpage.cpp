// The sign-in dialog's web page in a real window under the X server, against the
// school stand-in's sign-in page: the form is on screen and works before the web
// view starts the browser engine, the page's answer reaches the dialog through the
// channel object "content", and no other page can sign the student in.
#include "Login.h"
#include "SettingsStore.h"

#include "SchoolFixture.h"
#include "http/HttpServer.h"
#include "web/WebPaths.h"

#include <QCursor>
#include <QGraphicsDropShadowEffect>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <QtTest>

#include <memory>

namespace {

constexpr int kPageTimeoutMs = testsupport::kWaitLimitMs;

const QString kSignInPath = QString::fromLatin1(school::paths::kSignInPage);
// What the sign-in page's script asks for once the page has run.
const QString kAnswerPath = kSignInPath + QStringLiteral("/answer");

QWebEngineView* ViewOf(Login& dlg)
{
    return dlg.findChild<QWebEngineView*>(QStringLiteral("PlWebPage"));
}

// A page that, wherever it is loaded from, tries to sign the student in through
// the client's channel and then tells its server it has done so.
QByteArray AnsweringPage(const QByteArray& answer)
{
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
           "<script src=\"qrc:///qtwebchannel/qwebchannel.js\"></script></head><body>other page<script>"
           "function go(n){ if (typeof qt === 'undefined' || !qt.webChannelTransport) {"
           " if (n > 0) setTimeout(function(){ go(n - 1); }, 100); return; }"
           " new QWebChannel(qt.webChannelTransport, function(ch) {"
           "  ch.objects.content.receiveText('" +
           answer +
           "');"
           "  var x = new XMLHttpRequest(); x.open('GET', '/answered', true); x.send(); }); }"
           "go(100);</script></body></html>";
}

const QByteArray kForgedAnswer =
    "{\"flag\":1,\"jg_info\":[{\"uid\":\"666\",\"jg_name\":\"forged\",\"jg_id\":\"666\"}]}";

// Waits until the view shows url with its document complete.
bool WaitForLoad(QWebEngineView* view, const QUrl& url)
{
    struct Probe {
        bool pending = false;
        bool ready = false;
    };
    auto probe = std::make_shared<Probe>();
    return QTest::qWaitFor(
        [&] {
            if (!probe->pending && view->page()->url() == url) {
                probe->pending = true;
                view->page()->runJavaScript(QStringLiteral("document.readyState === 'complete'"),
                                            [probe](const QVariant& result) {
                                                probe->pending = false;
                                                probe->ready = result.toBool();
                                            });
            }
            return probe->ready;
        },
        kPageTimeoutMs);
}

// Notes, at the first paint of the watched dialog, whether its web view exists.
class FirstPaintProbe : public QObject {
public:
    explicit FirstPaintProbe(Login& dlg) : dlg_(dlg) { dlg.installEventFilter(this); }

    bool painted = false;
    bool viewAtFirstPaint = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &dlg_ && event->type() == QEvent::Paint && !painted) {
            painted = true;
            viewAtFirstPaint = ViewOf(dlg_) != nullptr;
        }
        return false;
    }

private:
    Login& dlg_;
};

// The share of dark pixels (the QR code's modules, text), every second pixel read.
double DarkShare(const QImage& image)
{
    int dark = 0;
    int all = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2, ++all)
            dark += image.pixelColor(x, y).value() < 100;
    return all ? dark / double(all) : 0;
}

}  // namespace

class TestLoginPage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void formIsUpAndWorksBeforeTheSignInPage();
    void signInPageAppearsInItsPlaceOnScreen();
    void pageIsSetUpAsTheServiceExpects();
    void pageUrlIsTheEndpointsOwnWhateverTheBaseEndsWith();
    void answerEndsDialogWithOne_data();
    void answerEndsDialogWithOne();
    void foreignPagesAreNotFollowed();
    void otherPageOfTheServiceCannotSignIn();
    void pageAnswerDuringAccountRequestWins();

private:
    testsupport::SchoolFixture world_;
    school::SchoolStandin& school_ = world_.School();
    school::HttpServer foreign_;
};

void TestLoginPage::initTestCase()
{
    QVERIFY(world_.Start());
    QVERIFY(MakeAppDataFolder());
    QVERIFY(foreign_.Start(0));
    foreign_.SetReply(QStringLiteral("/evil"),
                      school::HttpReply::Bytes("text/html; charset=utf-8", AnsweringPage(kForgedAnswer)));
    foreign_.SetReply(QStringLiteral("/answered"), school::HttpReply::WithStatus(204));
}

void TestLoginPage::init()
{
    school_.GetSignInPage().ClearAnswer();
    school_.Http().ClearRequests();
    foreign_.ClearRequests();
}

// The form comes before the browser engine: building the dialog makes no web view,
// its first paint finds none, and while the sign-in page is still on its way (the
// service holds it) the account page signs in.
void TestLoginPage::formIsUpAndWorksBeforeTheSignInPage()
{
    const school::DemoData demo = school_.Web().GetDemoData();
    const auto& account = demo.accounts.first();
    SaveAccountInfo(account.phone, account.password, true);  // remembered: no picture code
    school_.Http().HoldAnswer(kSignInPath);
    const auto release = qScopeGuard([this] {
        school_.Http().ClearScript(kSignInPath);
        SaveAccountInfo(QString(), QString(), false);
        // Off the tabs, or the next dialog opens on the page under the pointer.
        QCursor::setPos(0, 0);
    });

    Login dlg;
    QVERIFY(!ViewOf(dlg));
    FirstPaintProbe probe(dlg);
    QSignalSpy finished(&dlg, &QDialog::finished);
    dlg.open();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QTRY_VERIFY(probe.painted);
    QVERIFY(!probe.viewAtFirstPaint);

    // The view came after the paint and asks for the page, which does not come.
    QTRY_VERIFY_WITH_TIMEOUT(school_.Http().RequestCount(kSignInPath) >= 1, kPageTimeoutMs);
    QVERIFY(ViewOf(dlg));

    auto* pages = dlg.findChild<QStackedWidget*>(QStringLiteral("stackedWidget"));
    auto* accountTab = dlg.findChild<QPushButton*>(QStringLiteral("AccountPswPageBtn"));
    QTest::mouseMove(&dlg, QPoint(5, 300));
    QTest::mouseMove(accountTab, accountTab->rect().center());
    QTRY_COMPARE(pages->currentIndex(), 1);
    QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("loginBtn")), Qt::LeftButton);

    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kPageTimeoutMs);
    QCOMPARE(finished.first().first().toInt(), 2);
    QVERIFY(dlg.IsStudent());
    QCOMPARE(int(dlg.Institutions().size()), demo.students.at(account.student).institutions.size());
    QCOMPARE(school_.Http().RequestCount(kAnswerPath), 0);
}

// The late view takes page 0's place at once and the loaded page is on screen
// there (read from the X server, not from the widgets).
void TestLoginPage::signInPageAppearsInItsPlaceOnScreen()
{
    Login dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QTRY_VERIFY_WITH_TIMEOUT(ViewOf(dlg), kPageTimeoutMs);
    QWebEngineView* view = ViewOf(dlg);
    QWidget* webPage = dlg.findChild<QWidget*>(QStringLiteral("WebPage"));
    QCOMPARE(view->parentWidget(), webPage);
    QTRY_COMPARE(view->geometry(), webPage->layout()->contentsRect());
    QVERIFY(view->isVisible());

    const QRect onDialog(view->mapTo(&dlg, QPoint(0, 0)), view->size());
    QVERIFY(WaitForLoad(view, QUrl(school_.BaseUrl() + kSignInPath)));
    QTRY_VERIFY_WITH_TIMEOUT(school_.Http().RequestCount(kAnswerPath) >= 1, kPageTimeoutMs);
    const QString folder = QDir::currentPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    const auto saveScreen = qScopeGuard(
        [&] { dlg.screen()->grabWindow(dlg.winId()).save(folder + QStringLiteral("/Login-qr-screen.png")); });
    QTRY_VERIFY_WITH_TIMEOUT(
        DarkShare(dlg.screen()
                      ->grabWindow(dlg.winId(), onDialog.x(), onDialog.y(), onDialog.width(), onDialog.height())
                      .toImage()) > 0.02,
        kPageTimeoutMs);
}

// The view loads the sign-in page with the profile "LoginProfile", whose script
// "qwebchannel.js" runs at document creation in the main world of the main frame.
void TestLoginPage::pageIsSetUpAsTheServiceExpects()
{
    Login dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QWebEngineView* view = ViewOf(dlg);
    QVERIFY(view);
    QCOMPARE(dlg.findChild<QStackedWidget*>(QStringLiteral("stackedWidget"))->currentIndex(), 0);

    // The dialog's shadow is cast beside the view, never by one of its ancestors:
    // an effect there leaves the page blank on screen.
    for (QWidget* w = view; w; w = w->parentWidget())
        QVERIFY2(!w->graphicsEffect(), qPrintable(w->objectName()));
    auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(
        dlg.findChild<QWidget*>(QStringLiteral("shadowWid"))->graphicsEffect());
    QVERIFY(shadow);
    QCOMPARE(shadow->blurRadius(), 20.0);
    QCOMPARE(shadow->offset(), QPointF(0, 0));
    QCOMPARE(shadow->color(), QColor(0, 0, 0, 170));

    QWebEnginePage* page = view->page();
    QCOMPARE(page->profile()->storageName(), QStringLiteral("LoginProfile"));
    QVERIFY(!page->profile()->isOffTheRecord());
    const QList<QWebEngineScript> scripts = page->profile()->scripts()->findScripts(QStringLiteral("qwebchannel.js"));
    QCOMPARE(scripts.size(), 1);
    QCOMPARE(scripts.first().injectionPoint(), QWebEngineScript::DocumentCreation);
    QCOMPARE(scripts.first().worldId(), quint32(QWebEngineScript::MainWorld));
    QVERIFY(!scripts.first().runsOnSubFrames());
    QVERIFY(scripts.first().sourceCode().contains(QLatin1String("var workoutobject")));

    const QUrl signIn(school_.BaseUrl() + kSignInPath);
    QVERIFY(WaitForLoad(view, signIn));
    QVERIFY(school_.Http().RequestCount(kSignInPath) >= 1);

    // The page reaches the injected channel and "content" is the only object.
    QVariant objects;
    page->runJavaScript(QStringLiteral("typeof workoutobject + '|' + typeof QWebChannel"),
                        [&](const QVariant& result) { objects = result; });
    QTRY_VERIFY_WITH_TIMEOUT(objects.isValid(), kPageTimeoutMs);
    QCOMPARE(objects.toString(), QStringLiteral("undefined|function"));
    QVERIFY(dlg.isVisible());

    const QString folder = QDir::currentPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    QTest::qWait(300);
    QVERIFY(dlg.grab().save(folder + QStringLiteral("/Login-qr.png")));
}

// A base URL setting written with a closing "/" still gives the one sign-in page
// of the endpoint catalogue, not a "//wap/plLogin" of the service's.
void TestLoginPage::pageUrlIsTheEndpointsOwnWhateverTheBaseEndsWith()
{
    qputenv("CLASSVUE_WEB_BASE_URL", (school_.BaseUrl() + QStringLiteral("/")).toUtf8());
    Login dlg;
    qputenv("CLASSVUE_WEB_BASE_URL", school_.BaseUrl().toUtf8());
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QWebEngineView* view = ViewOf(dlg);
    QVERIFY(view);
    QVERIFY(WaitForLoad(view, QUrl(school_.BaseUrl() + kSignInPath)));
    QCOMPARE(view->page()->url().path(), kSignInPath);
}

void TestLoginPage::answerEndsDialogWithOne_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("student");
    QTest::addColumn<QStringList>("institutions");  // "uid/jg_name/jg_id"

    QTest::newRow("one institution")
        << QByteArray("{\"flag\":1,\"jg_info\":[{\"uid\":\"7\",\"jg_name\":\"北辰学堂\",\"jg_id\":\"9\"}]}") << true
        << QStringList{"7/北辰学堂/9"};
    QTest::newRow("demo student with several") << school_.Web().SignInAnswerOfStudent(0) << true << QStringList();
    QTest::newRow("element with a null dropped")
        << QByteArray("{\"flag\":1,\"jg_info\":[{\"uid\":\"7\",\"jg_name\":null,\"jg_id\":\"9\"},"
                      "{\"uid\":\"8\",\"jg_name\":\"B\",\"jg_id\":\"10\"}]}")
        << true << QStringList{"8/B/10"};
    QTest::newRow("not a student") << QByteArray("{\"flag\":0,\"jg_info\":[]}") << false << QStringList();
    QTest::newRow("not JSON") << QByteArray("<html>oops") << false << QStringList();
}

// Whatever the page hands over ends the dialog with 1; the answer decides the
// student flag and the institutions.
void TestLoginPage::answerEndsDialogWithOne()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, student);
    QFETCH(QStringList, institutions);

    if (QTest::currentDataTag() == QLatin1String("demo student with several")) {
        const school::DemoData demo = school_.Web().GetDemoData();
        for (const auto& institution : demo.students.at(0).institutions)
            institutions << institution.uid + QLatin1Char('/') + institution.jgName + QLatin1Char('/') +
                                institution.jgId;
        QVERIFY(institutions.size() > 1);
    }

    Login dlg;
    QSignalSpy finished(&dlg, &QDialog::finished);
    dlg.open();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QVERIFY(WaitForLoad(ViewOf(dlg), QUrl(school_.BaseUrl() + kSignInPath)));
    QCOMPARE(finished.count(), 0);

    school_.GetSignInPage().SetAnswer(answer);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kPageTimeoutMs);
    QCOMPARE(finished.first().first().toInt(), 1);
    QCOMPARE(dlg.IsStudent(), student);
    QStringList got;
    for (const InstitutionInfo& institution : dlg.Institutions())
        got << QString::fromStdString(institution.uid + '/' + institution.jg_name + '/' + institution.jg_id);
    QCOMPARE(got, institutions);
}

// Links, scripts, direct loads and frames towards another origin are refused, so
// a foreign page never runs in the view; the real answer still comes through.
void TestLoginPage::foreignPagesAreNotFollowed()
{
    Login dlg;
    QSignalSpy finished(&dlg, &QDialog::finished);
    dlg.open();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QWebEngineView* view = ViewOf(dlg);
    const QUrl signIn(school_.BaseUrl() + kSignInPath);
    QVERIFY(WaitForLoad(view, signIn));

    const QString evil = foreign_.BaseUrl() + QStringLiteral("/evil");
    view->page()->runJavaScript(QStringLiteral("location.href = '%1';").arg(evil));
    view->page()->runJavaScript(
        QStringLiteral("var f = document.createElement('iframe'); f.src = '%1'; document.body.appendChild(f);")
            .arg(evil));
    view->page()->runJavaScript(QStringLiteral("window.open('%1');").arg(evil));
    view->page()->load(QUrl(evil));

    // Nothing signals a refusal; give the page time to have gone anywhere.
    QTest::qWait(3000);
    QCOMPARE(foreign_.RequestCount(QStringLiteral("/evil")), 0);
    QCOMPARE(finished.count(), 0);
    QVERIFY(dlg.isVisible());
    QCOMPARE(view->page()->url(), signIn);

    school_.GetSignInPage().SetAnswer(
        "{\"flag\":1,\"jg_info\":[{\"uid\":\"7\",\"jg_name\":\"real\",\"jg_id\":\"9\"}]}");
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kPageTimeoutMs);
    QCOMPARE(finished.first().first().toInt(), 1);
    QCOMPARE(int(dlg.Institutions().size()), 1);
    QCOMPARE(dlg.Institutions().front().jg_name, std::string("real"));
}

// Another page of the same service may be shown, but its call of receiveText
// is ignored; back on the sign-in page the real answer signs in.
void TestLoginPage::otherPageOfTheServiceCannotSignIn()
{
    school_.Http().SetReply(QStringLiteral("/wap/other"),
                            school::HttpReply::Bytes("text/html; charset=utf-8", AnsweringPage(kForgedAnswer)));
    school_.Http().SetReply(QStringLiteral("/answered"), school::HttpReply::WithStatus(204));

    Login dlg;
    QSignalSpy finished(&dlg, &QDialog::finished);
    dlg.open();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QWebEngineView* view = ViewOf(dlg);
    const QUrl signIn(school_.BaseUrl() + kSignInPath);
    QVERIFY(WaitForLoad(view, signIn));

    view->page()->runJavaScript(QStringLiteral("location.href = '/wap/other';"));
    QTRY_VERIFY_WITH_TIMEOUT(school_.Http().RequestCount(QStringLiteral("/answered")) == 1, kPageTimeoutMs);
    QCOMPARE(view->page()->url(), QUrl(school_.BaseUrl() + QStringLiteral("/wap/other")));
    QTest::qWait(300);
    QCOMPARE(finished.count(), 0);
    QVERIFY(dlg.isVisible());
    QVERIFY(!dlg.IsStudent());
    QVERIFY(dlg.Institutions().empty());

    school_.GetSignInPage().SetAnswer(
        "{\"flag\":1,\"jg_info\":[{\"uid\":\"7\",\"jg_name\":\"real\",\"jg_id\":\"9\"}]}");
    view->page()->load(signIn);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kPageTimeoutMs);
    QCOMPARE(finished.first().first().toInt(), 1);
    QCOMPARE(dlg.Institutions().front().jg_name, std::string("real"));

    school_.Http().RemoveRoute(QStringLiteral("/wap/other"));
    school_.Http().RemoveRoute(QStringLiteral("/answered"));
}

// The page may answer while the account request waits in its loading dialog:
// that answer ends the dialog with 1, and the late account answer changes
// nothing (no second ending, nothing saved).
void TestLoginPage::pageAnswerDuringAccountRequestWins()
{
    const QString accountLogin = QString::fromLatin1(school::paths::kAccountLogin);
    const school::DemoData demo = school_.Web().GetDemoData();
    const auto& account = demo.accounts.first();
    school_.Http().DelayAnswer(accountLogin, 4000);
    SaveAccountInfo(QString(), QString(), false);

    Login dlg;
    QSignalSpy finished(&dlg, &QDialog::finished);
    dlg.open();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QVERIFY(WaitForLoad(ViewOf(dlg), QUrl(school_.BaseUrl() + kSignInPath)));
    dlg.findChild<QStackedWidget*>(QStringLiteral("stackedWidget"))->setCurrentIndex(1);
    dlg.findChild<QLineEdit*>(QStringLiteral("inputAccountEdit"))->setText(account.phone);
    dlg.findChild<QLineEdit*>(QStringLiteral("inputPswEdit"))->setText(account.password);
    dlg.findChild<QWidget*>(QStringLiteral("identifyingWid"))->hide();

    school_.GetSignInPage().SetAnswer(
        "{\"flag\":1,\"jg_info\":[{\"uid\":\"7\",\"jg_name\":\"page\",\"jg_id\":\"9\"}]}");
    QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("loginBtn")), Qt::LeftButton);

    QCOMPARE(school_.Http().RequestCount(accountLogin), 1);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toInt(), 1);
    QCOMPARE(dlg.result(), 1);
    QCOMPARE(int(dlg.Institutions().size()), 1);
    QCOMPARE(dlg.Institutions().front().jg_name, std::string("page"));
    QVERIFY(LoadAccountInfo().account.isEmpty());
    school_.Http().ClearScript(accountLogin);
}

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestLoginPage test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_loginpage.moc"
