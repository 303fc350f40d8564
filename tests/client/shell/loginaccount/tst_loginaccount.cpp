// The sign-in dialog's account page in a real window, against the school
// stand-in: input rules, the picture code, the request that reaches the service,
// accepted and rejected sign-ins, the remembered account, and the close, Escape,
// tab and help-window behaviour.
#include "AskDlg.h"
#include "HowGetAccountDlg.h"
#include "IdentifyingCode.h"
#include "Login.h"
#include "SettingsStore.h"

#include "SchoolFixture.h"
#include "web/DemoData.h"
#include "web/WebPaths.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTimer>
#include <QtTest>

#include <functional>

#include "ModalWaits.h"
#include "WidgetLookup.h"

using testsupport::Child;
using testsupport::HandleNextModal;

namespace {

const QString kAccountLogin = QString::fromLatin1(school::paths::kAccountLogin);

QLineEdit* Edit(QWidget* dlg, const char* name)
{
    return Child<QLineEdit>(dlg, name);
}

QLabel* ErrorLine(QWidget* dlg)
{
    return Child<QLabel>(dlg, "errorHintLab");
}

QString CodeOf(QWidget* dlg)
{
    // The code is read from the widget itself, so the tests can type exactly what is shown.
    return Child<IdentifyingCode>(dlg, "identifyingCode")->Code();
}

// Flips the case of each character; digits and signs pass through toUpper unchanged, so "aB3"
// becomes "Ab3".
QString SwapCase(const QString& text)
{
    QString swapped;
    for (QChar c : text)
        swapped += c.isUpper() ? c.toLower() : c.toUpper();
    return swapped;
}

// Waits until the clock enters a new second: picture codes made within one
// second are equal by design.
void WaitForNextSecond()
{
    const QTime start = QTime::currentTime();
    // Polling with qWait keeps events flowing, and the loop lasts at most about one second.
    while (QTime::currentTime().second() == start.second())
        QTest::qWait(20);
}

}  // namespace

class TestLoginAccount : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void accountTakesOnlyElevenDigits_data();
    void accountTakesOnlyElevenDigits();
    void passwordIsNotEchoed();
    void validation_data();
    void validation();
    void acceptedSignInEndsWithTwo_data();
    void acceptedSignInEndsWithTwo();
    void rejectedSignInShowsNewCode();
    void networkFailureKeepsDialog();
    void rememberedAccountFillsIn();
    void forgottenAccountStartsEmpty();
    void rejectedRememberedAccountNeedsCode();
    void closeAndEscape_data();
    void closeAndEscape();
    void hoverSwitchesTabs();
    void helpWindowIsSingle();
    void errorLineIsPaintedUnderTheButton();

private:
    std::unique_ptr<Login> OpenDialog();
    bool FillAndSend(Login* dlg, const QString& account, const QString& password, const QString& code);

    // world_ is declared before school_, so it is built first and school_ binds to a live fixture.
    // Reordering these fields would bind the reference to an object not yet constructed.
    testsupport::SchoolFixture world_;
    school::SchoolStandin& school_ = world_.School();
    // Holds the first demo account, set once in initTestCase; every sign-in that must succeed uses
    // it.
    school::DemoData::Account account_;
};

void TestLoginAccount::initTestCase()
{
    QVERIFY(world_.Start());
    QVERIFY(MakeAppDataFolder());
    const school::DemoData demo = school::DemoData::Build();
    QVERIFY(!demo.accounts.isEmpty());
    account_ = demo.accounts.first();
}

void TestLoginAccount::init()
{
    // Removing the saved account makes each dialog start unremembered unless the test writes one.
    // Clearing the requests and scripts resets the counts and any failure set by an earlier test.
    QFile::remove(AppDataFolder() + QStringLiteral("account_info.json"));
    school_.Http().ClearRequests();
    school_.Http().ClearScripts();
}

void TestLoginAccount::cleanup()
{
    // A modal dialog left open, such as an unanswered AskDlg, fails here instead of blocking the
    // tests that follow.
    QVERIFY(!QApplication::activeModalWidget());
}

std::unique_ptr<Login> TestLoginAccount::OpenDialog()
{
    std::unique_ptr<Login> dlg(new Login);
    // open() shows the dialog modally without a nested event loop, so control returns at once. It
    // returns nullptr if the window never appears, and callers catch that with QVERIFY.
    dlg->open();
    if (!QTest::qWaitForWindowExposed(dlg.get()))
        return nullptr;
    // Index 1 is the account page; the dialog starts on page 0, as hoverSwitchesTabs checks.
    Child<QStackedWidget>(dlg.get(), "stackedWidget")->setCurrentIndex(1);
    return dlg;
}

// Types into the account page and clicks "立即登录"; code "*" types the current
// picture code, "~" the current code with every letter in the other case.
bool TestLoginAccount::FillAndSend(Login* dlg, const QString& account, const QString& password, const QString& code)
{
    // All three fields are emptied first, so a remembered account or earlier typing does not merge
    // with the new input.
    Edit(dlg, "inputAccountEdit")->clear();
    Edit(dlg, "inputPswEdit")->clear();
    Edit(dlg, "identifyingInputEdit")->clear();
    QTest::keyClicks(Edit(dlg, "inputAccountEdit"), account);
    QTest::keyClicks(Edit(dlg, "inputPswEdit"), password);
    // For "*" the code is read just before typing, so it matches whatever code is on screen at
    // that moment.
    QString typed = code;
    if (code == QLatin1String("*"))
        typed = CodeOf(dlg);
    else if (code == QLatin1String("~"))
        typed = SwapCase(CodeOf(dlg));
    QTest::keyClicks(Edit(dlg, "identifyingInputEdit"), typed);
    auto* loginBtn = Child<QPushButton>(dlg, "loginBtn");
    // Returns false only when the button is missing. A refused form still returns true, and the
    // caller checks the outcome.
    if (!loginBtn)
        return false;
    QTest::mouseClick(loginBtn, Qt::LeftButton);
    return true;
}

void TestLoginAccount::accountTakesOnlyElevenDigits_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");

    QTest::newRow("digits") << "13800000000"
                            << "13800000000";
    // Only digits are kept: from "138a-00 b0x" the a, -, space, b and x are dropped, leaving 1, 3,
    // 8, 0, 0, 0.
    QTest::newRow("letters and signs dropped") << "138a-00 b0x"
                                               << "138000";
    // Thirteen digits stop at the maximum length of eleven, keeping the first eleven.
    QTest::newRow("longer than eleven") << "1380000000099"
                                        << "13800000000";
    QTest::newRow("no digit at all") << "abc"
                                     << "";
}

void TestLoginAccount::accountTakesOnlyElevenDigits()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);

    auto dlg = OpenDialog();
    QVERIFY(dlg);
    QLineEdit* account = Edit(dlg.get(), "inputAccountEdit");
    // keyClicks sends real key events, so the digit filter and the length limit act just as they
    // do on user typing.
    QTest::keyClicks(account, typed);
    QCOMPARE(account->text(), kept);
    QCOMPARE(account->maxLength(), 11);
    QCOMPARE(account->contextMenuPolicy(), Qt::NoContextMenu);
}

void TestLoginAccount::passwordIsNotEchoed()
{
    auto dlg = OpenDialog();
    QVERIFY(dlg);
    QCOMPARE(Edit(dlg.get(), "inputPswEdit")->echoMode(), QLineEdit::Password);
    QCOMPARE(Edit(dlg.get(), "inputPswEdit")->contextMenuPolicy(), Qt::NoContextMenu);
}

void TestLoginAccount::validation_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("error");  // empty: sent

    QTest::newRow("empty account") << ""
                                   << "pw"
                                   << "*"
                                   << "请输入账号";
    QTest::newRow("empty password") << "13912345678"
                                    << ""
                                    << "*"
                                    << "请输入密码";
    // This password contains &, a space, + and %, and it must come back unchanged as the query
    // value, which shows the request encodes them.
    QTest::newRow("empty code") << "13912345678"
                                << "p&ss w+rd%"
                                << ""
                                << "请输入验证码";
    QTest::newRow("wrong code") << "13912345678"
                                << "p&ss w+rd%"
                                << "zzzzz"
                                << "验证码有误";
    QTest::newRow("code as shown") << "13912345678"
                                   << "p&ss w+rd%"
                                   << "*"
                                   << "";
    // The code check ignores letter case: the code typed with every letter's case flipped is still
    // sent.
    QTest::newRow("code in the other case") << "13912345678"
                                            << "p&ss w+rd%"
                                            << "~"
                                            << "";
}

// Each missing or wrong field names itself and sends nothing; a complete form
// reaches the service with the account and password as typed.
void TestLoginAccount::validation()
{
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(QString, code);
    QFETCH(QString, error);

    auto dlg = OpenDialog();
    QVERIFY(dlg);
    // The picture-code row is shown because init removed any remembered account.
    QVERIFY(!Child(dlg.get(), "identifyingWid")->isHidden());
    QVERIFY(ErrorLine(dlg.get())->isHidden());
    QVERIFY(FillAndSend(dlg.get(), account, password, code));

    if (!error.isEmpty()) {
        QVERIFY(ErrorLine(dlg.get())->isVisible());
        QCOMPARE(ErrorLine(dlg.get())->text(), error);
        // The pause gives a wrongly sent request time to arrive before the count is read as zero.
        QTest::qWait(200);
        QCOMPARE(school_.Http().RequestCount(kAccountLogin), 0);
        QVERIFY(dlg->isVisible());
        return;
    }
    // Not a demo account: the service rejects it, but the request went out.
    QCOMPARE(school_.Http().RequestCount(kAccountLogin), 1);
    const school::HttpRequest sent = school_.Http().Requests(kAccountLogin).first();
    QCOMPARE(sent.method, QStringLiteral("GET"));
    // The query must hold exactly these two keys, in this order.
    QCOMPARE(sent.QueryKeys(), QStringList({QStringLiteral("phone"), QStringLiteral("password")}));
    QCOMPARE(sent.QueryValue(QStringLiteral("phone")), account);
    QCOMPARE(sent.QueryValue(QStringLiteral("password")), password);
}

void TestLoginAccount::acceptedSignInEndsWithTwo_data()
{
    QTest::addColumn<bool>("remember");
    QTest::newRow("remember on") << true;
    QTest::newRow("remember off") << false;
}

// An accepted sign-in ends the dialog with 2, hands over the student's
// institutions and saves the account with the remember choice.
void TestLoginAccount::acceptedSignInEndsWithTwo()
{
    QFETCH(bool, remember);

    auto dlg = OpenDialog();
    QVERIFY(dlg);
    QSignalSpy finished(dlg.get(), &QDialog::finished);
    Child<QCheckBox>(dlg.get(), "rememberCheckBtn")->setChecked(remember);
    QVERIFY(FillAndSend(dlg.get(), account_.phone, account_.password, QStringLiteral("*")));

    // QTRY_ polls until the reply has been handled. The first argument of finished is the dialog's
    // result, which is 2 for an account sign-in.
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toInt(), 2);
    QVERIFY(dlg->IsStudent());

    const school::DemoData demo = school::DemoData::Build();
    // The expected institutions are those of the student the account belongs to, and the order
    // must match.
    const auto& expected = demo.students.at(account_.student).institutions;
    QCOMPARE(int(dlg->Institutions().size()), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(QString::fromStdString(dlg->Institutions().at(i).uid), expected.at(i).uid);
        QCOMPARE(QString::fromStdString(dlg->Institutions().at(i).jg_name), expected.at(i).jgName);
        QCOMPARE(QString::fromStdString(dlg->Institutions().at(i).jg_id), expected.at(i).jgId);
    }

    const AccountInfo saved = LoadAccountInfo();
    QVERIFY(saved.ok);
    QCOMPARE(saved.account, account_.phone);
    QCOMPARE(saved.is_remember, remember);
    // The password is compared only when remember is on; with it off, the stored password is not
    // checked.
    if (remember)
        QCOMPARE(saved.password, account_.password);
}

// A wrong password keeps the dialog, names the fault and asks for a new code.
void TestLoginAccount::rejectedSignInShowsNewCode()
{
    auto dlg = OpenDialog();
    QVERIFY(dlg);
    QSignalSpy finished(dlg.get(), &QDialog::finished);
    // Codes made within one second are equal, so starting in a fresh second ensures the code made
    // after the rejection differs from the one before.
    WaitForNextSecond();
    const QString before = CodeOf(dlg.get());
    QVERIFY(FillAndSend(dlg.get(), account_.phone, account_.password + QStringLiteral("x"), QStringLiteral("*")));

    // This is read without waiting, so the request has already gone out by the time the click
    // returns.
    QCOMPARE(school_.Http().RequestCount(kAccountLogin), 1);
    QVERIFY(dlg->isVisible());
    QCOMPARE(finished.count(), 0);
    QVERIFY(ErrorLine(dlg.get())->isVisible());
    QCOMPARE(ErrorLine(dlg.get())->text(), QStringLiteral("账号有误/密码有误，请重新输入！"));
    QVERIFY(Child(dlg.get(), "identifyingWid")->isVisible());
    QVERIFY(CodeOf(dlg.get()) != before);
    QCOMPARE(Edit(dlg.get(), "inputAccountEdit")->text(), account_.phone);
    QVERIFY(!dlg->IsStudent());
    QVERIFY(dlg->Institutions().empty());

    // The old code no longer passes.
    Edit(dlg.get(), "identifyingInputEdit")->setText(before);
    QTest::mouseClick(Child<QPushButton>(dlg.get(), "loginBtn"), Qt::LeftButton);
    QCOMPARE(ErrorLine(dlg.get())->text(), QStringLiteral("验证码有误"));
    QCOMPARE(school_.Http().RequestCount(kAccountLogin), 1);
}

// The service not answering properly shows the modal network message; the
// dialog stays with its fields.
void TestLoginAccount::networkFailureKeepsDialog()
{
    // Every request to the sign-in route is answered with 500 until init clears the scripts.
    school_.Http().FailWithStatus(kAccountLogin, 500);
    auto dlg = OpenDialog();
    QVERIFY(dlg);
    QSignalSpy finished(dlg.get(), &QDialog::finished);

    QString hint;
    QWidget* askParent = dlg.get();
    // The first function triggers the sign-in, and the second reads the message and the parent of
    // the AskDlg that appears; asked records whether one did.
    const bool asked =
        HandleNextModal<AskDlg>([&] { FillAndSend(dlg.get(), account_.phone, account_.password, QStringLiteral("*")); },
                                [&](AskDlg* ask) {
                                    hint = ask->findChild<QLabel*>(QStringLiteral("hintMsg"))->text();
                                    askParent = ask->parentWidget();
                                });
    QVERIFY(asked);
    QCOMPARE(hint, QStringLiteral("网络错误，请重新登录！"));
    // The network message box has no parent widget.
    QCOMPARE(askParent, nullptr);
    QCOMPARE(finished.count(), 0);
    QVERIFY(dlg->isVisible());
    QCOMPARE(Edit(dlg.get(), "inputAccountEdit")->text(), account_.phone);
    QCOMPARE(Edit(dlg.get(), "inputPswEdit")->text(), account_.password);
    // A failed request writes no account file.
    QVERIFY(!QFile::exists(AppDataFolder() + QStringLiteral("account_info.json")));
}

// A remembered account opens filled in, checked and without the picture code,
// and signs in without one.
void TestLoginAccount::rememberedAccountFillsIn()
{
    // An account saved with remember on opens with both fields filled and no picture-code row.
    SaveAccountInfo(account_.phone, account_.password, true);
    auto dlg = OpenDialog();
    QVERIFY(dlg);
    QSignalSpy finished(dlg.get(), &QDialog::finished);
    QCOMPARE(Edit(dlg.get(), "inputAccountEdit")->text(), account_.phone);
    QCOMPARE(Edit(dlg.get(), "inputPswEdit")->text(), account_.password);
    QVERIFY(Child<QCheckBox>(dlg.get(), "rememberCheckBtn")->isChecked());
    QVERIFY(Child(dlg.get(), "identifyingWid")->isHidden());

    // No code is typed; the click still sends the request, since a remembered account needs none.
    QTest::mouseClick(Child<QPushButton>(dlg.get(), "loginBtn"), Qt::LeftButton);
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toInt(), 2);
    QCOMPARE(school_.Http().RequestCount(kAccountLogin), 1);
}

void TestLoginAccount::forgottenAccountStartsEmpty()
{
    // Saved with remember off, the stored account is not put back into the fields, and the code
    // row is shown.
    SaveAccountInfo(account_.phone, account_.password, false);
    auto dlg = OpenDialog();
    QVERIFY(dlg);
    QVERIFY(Edit(dlg.get(), "inputAccountEdit")->text().isEmpty());
    QVERIFY(Edit(dlg.get(), "inputPswEdit")->text().isEmpty());
    QVERIFY(!Child<QCheckBox>(dlg.get(), "rememberCheckBtn")->isChecked());
    QVERIFY(Child(dlg.get(), "identifyingWid")->isVisible());
}

// After a rejection the picture-code row stays and is required, also for a
// remembered account.
void TestLoginAccount::rejectedRememberedAccountNeedsCode()
{
    // "old" is appended to the stored password, so the service rejects the remembered sign-in.
    SaveAccountInfo(account_.phone, account_.password + QStringLiteral("old"), true);
    auto dlg = OpenDialog();
    QVERIFY(dlg);
    QVERIFY(Child(dlg.get(), "identifyingWid")->isHidden());
    QTest::mouseClick(Child<QPushButton>(dlg.get(), "loginBtn"), Qt::LeftButton);
    QCOMPARE(school_.Http().RequestCount(kAccountLogin), 1);
    QVERIFY(Child(dlg.get(), "identifyingWid")->isVisible());
    QCOMPARE(ErrorLine(dlg.get())->text(), QStringLiteral("账号有误/密码有误，请重新输入！"));

    // The second click has the fields unchanged and no code typed, so it is refused locally and
    // the count stays at 1.
    QTest::mouseClick(Child<QPushButton>(dlg.get(), "loginBtn"), Qt::LeftButton);
    QCOMPARE(ErrorLine(dlg.get())->text(), QStringLiteral("请输入验证码"));
    QCOMPARE(school_.Http().RequestCount(kAccountLogin), 1);
}

void TestLoginAccount::closeAndEscape_data()
{
    QTest::addColumn<bool>("escape");
    QTest::addColumn<int>("expected");
    // The close button ends the dialog with 3, and Escape ends it with 0, the rejected result.
    QTest::newRow("close button") << false << 3;
    QTest::newRow("escape") << true << 0;
}

void TestLoginAccount::closeAndEscape()
{
    QFETCH(bool, escape);
    QFETCH(int, expected);

    auto dlg = OpenDialog();
    QVERIFY(dlg);
    QSignalSpy finished(dlg.get(), &QDialog::finished);
    if (escape)
        QTest::keyClick(dlg.get(), Qt::Key_Escape);
    else
        QTest::mouseClick(Child<QPushButton>(dlg.get(), "closeBtn"), Qt::LeftButton);
    // This is read without waiting: both paths have ended the dialog by the time the click or key
    // returns.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toInt(), expected);
    QVERIFY(!dlg->IsStudent());
    QVERIFY(dlg->Institutions().empty());
}

// Moving the mouse onto a tab switches the page; no click is needed.
void TestLoginAccount::hoverSwitchesTabs()
{
    // The dialog is opened with show() rather than OpenDialog, because that helper switches the
    // page itself.
    std::unique_ptr<Login> dlg(new Login);
    dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
    auto* pages = Child<QStackedWidget>(dlg.get(), "stackedWidget");
    QCOMPARE(pages->currentIndex(), 0);

    auto* accountTab = Child<QPushButton>(dlg.get(), "AccountPswPageBtn");
    auto* qrTab = Child<QPushButton>(dlg.get(), "PlPageBtn");
    // The pointer first goes to a spot off both tabs, so the move onto the account tab counts as
    // entering it.
    QTest::mouseMove(dlg.get(), QPoint(5, 300));
    QTest::mouseMove(accountTab, accountTab->rect().center());
    QTRY_COMPARE(pages->currentIndex(), 1);
    // The hovered tab's stylesheet carries the teal colour and the other tab the dark grey; the
    // two swap on each switch.
    QVERIFY(accountTab->styleSheet().contains(QLatin1String("rgba(29,169,162,1)")));
    QVERIFY(qrTab->styleSheet().contains(QLatin1String("rgba(51,51,51,1)")));
    QTest::mouseMove(qrTab, qrTab->rect().center());
    QTRY_COMPARE(pages->currentIndex(), 0);
    QVERIFY(qrTab->styleSheet().contains(QLatin1String("rgba(29,169,162,1)")));
    QVERIFY(accountTab->styleSheet().contains(QLatin1String("rgba(51,51,51,1)")));
}

// Two clicks on "如何获取帐号？" leave one help window; a press on the dialog
// removes it.
void TestLoginAccount::helpWindowIsSingle()
{
    auto dlg = OpenDialog();
    QVERIFY(dlg);
    auto* helpBtn = Child<QPushButton>(dlg.get(), "getAccountHelpBtn");
    QTest::mouseClick(helpBtn, Qt::LeftButton);
    QTest::mouseClick(helpBtn, Qt::LeftButton);
    // The second click must not add a second help window; QTRY_ waits until exactly one exists.
    QTRY_COMPARE(dlg->findChildren<HowGetAccountDlg*>().size(), 1);
    HowGetAccountDlg* help = dlg->findChildren<HowGetAccountDlg*>().first();
    QVERIFY(help->isVisible());
    // The help window sits a seventh of the dialog's width right of and a tenth of its height
    // below the dialog's corner; a 700 by 500 dialog puts it 100 right and 50 down.
    QCOMPARE(help->pos(), dlg->pos() + QPoint(dlg->width() / 7, dlg->height() / 10));

    const QString folder = QDir::currentPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    // The short wait lets the help window paint before it is grabbed.
    QTest::qWait(50);
    QVERIFY(help->grab().save(folder + QStringLiteral("/HowGetAccountDlg.png")));

    QPointer<HowGetAccountDlg> guard(help);
    // A press at (20, 200) on the dialog removes the help window, and the guard becomes null once
    // it is deleted.
    QTest::mouseClick(dlg.get(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 200));
    QTRY_VERIFY(guard.isNull());
}

// A refused form shows its red error line below the sign-in button, inside the
// white back widget. The picture is kept for a look.
void TestLoginAccount::errorLineIsPaintedUnderTheButton()
{
    auto dlg = OpenDialog();
    QVERIFY(dlg);
    QTest::keyClicks(Edit(dlg.get(), "inputAccountEdit"), QStringLiteral("13800000000"));
    QTest::keyClicks(Edit(dlg.get(), "inputPswEdit"), QStringLiteral("secret"));
    // No picture code is typed, so the click is refused with a shown error line and nothing is
    // sent.
    QTest::mouseClick(Child<QPushButton>(dlg.get(), "loginBtn"), Qt::LeftButton);
    QTest::qWait(100);
    // Converting to ARGB32 makes pixelColor read every pixel in one known format, whatever format
    // grab returns.
    const QImage shot = dlg->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QString folder = QDir::currentPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    shot.save(folder + QStringLiteral("/Login-account.png"));

    QLabel* error = ErrorLine(dlg.get());
    QVERIFY(error->isVisible());
    const QRect line(error->mapTo(dlg.get(), QPoint(0, 0)), error->size());
    const QRect button(Child<QPushButton>(dlg.get(), "loginBtn")->mapTo(dlg.get(), QPoint(0, 0)),
                       Child<QPushButton>(dlg.get(), "loginBtn")->size());
    // The error line's top must lie at or below the button's bottom edge.
    QVERIFY(line.top() >= button.bottom());
    int red = 0;
    for (int y = line.top(); y <= line.bottom(); ++y)
        for (int x = line.left(); x <= line.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            // Counts strongly red pixels inside the label's area. More than 20 means red text is
            // painted there, and QVERIFY2 prints the count on failure.
            if (c.red() > 200 && c.green() < 150 && c.blue() < 150)
                ++red;
        }
    QVERIFY2(red > 20, qPrintable(QString::number(red)));
    // Four pixels below the error line, at the button's left edge, must be plain white, the back
    // widget's colour.
    QCOMPARE(shot.pixelColor(button.left(), line.bottom() + 4), QColor(Qt::white));
}

int main(int argc, char** argv)
{
    // AA_ShareOpenGLContexts must be set before the QApplication exists, which is why main is
    // written out here instead of using QTEST_MAIN.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestLoginAccount test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_loginaccount.moc"
