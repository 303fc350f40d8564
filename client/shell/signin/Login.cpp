/*
 * Runs the sign-in dialog, whose two pages are switched by hovering their tabs. One page embeds a
 * web sign-in page; the other is an account form with a password and a picture code, which a
 * remembered account skips until a failure. The web view is built late: showEvent watches the
 * native window, and its first real expose paints the form before CreateWebView starts the engine.
 * Every sign-in path stores isStudent_ and institutions_, then ends the dialog with a code:
 * RcvText, fed by the page through the web channel, gives 1, and a successful account request
 * gives 2. The close button gives 3.
 */
#include "Login.h"

#include "AskDlg.h"
#include "HowGetAccountDlg.h"
#include "HttpGet.h"
#include "HttpResult.h"
#include "IdentifyingCode.h"
#include "JsonAnswer.h"
#include "LoginWebPage.h"
#include "Setting.h"
#include "SettingsStore.h"
#include "WebServiceUrls.h"
#include "WebText.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <QWindow>

#include <glog/logging.h>

namespace {

// Object-name selectors: each rule reaches only the widget that SetupForm names that way, so
// renaming a widget drops its style.
const char kLoginStyle[] =
    "QWidget#backWid,QWidget#topWid,QWidget#stackTopWid,QStackedWidget#stackedWidget,"
    "QWidget#WebPage,QWidget#AccountPswPage,QWidget#identifyingWid{background-color:white;}"
    "QFrame#accountFrame,QFrame#pswFrame,QFrame#identifyingFrame{background-color:white;"
    "border:1px solid rgba(234,234,234,1);border-radius:2px;}"
    "QFrame#accountFrame QLabel,QFrame#pswFrame QLabel,QFrame#identifyingFrame QLabel,"
    "QFrame#accountFrame QLineEdit,QFrame#pswFrame QLineEdit,QFrame#identifyingFrame QLineEdit"
    "{border:none;background:transparent;}"
    "QPushButton{border:none;background:transparent;}"
    "QPushButton:pressed{padding-left:5px;padding-top:5px;}"
    "QPushButton#loginBtn{background-color:rgba(29,169,162,1);font-size:15px;font-weight:bold;"
    "color:white;font-family:\"微软雅黑\";}"
    "QLabel#errorHintLab{font-size:12px;color:rgba(255,53,53,1);}"
    "QLineEdit{font-size:14px;color:rgba(153,153,153,1);}"
    "QLabel#identifyingLogo{font-size:14px;color:rgba(153,153,153,1);}"
    "QPushButton#getAccountHelpBtn{font-size:15px;font-weight:bold;color:rgba(29,169,162,1);}"
    "QCheckBox#rememberCheckBtn{font-size:14px;color:rgba(102,102,102,1);}"
    "QCheckBox#rememberCheckBtn::indicator{width:12px;height:12px;}"
    "QCheckBox#rememberCheckBtn::indicator:unchecked{border:1px solid rgba(204,204,204,1);background:white;}"
    "QCheckBox#rememberCheckBtn::indicator:checked{image:url(:/login/Resources/login/check_c.png);}";

// The two tab looks differ only in colour; eventFilter swaps them between the tabs.
const char kCurrentTabStyle[] =
    "font-size:19px;font-weight:bold;font-family:\"MicroSoft YaHei\";color:rgba(29,169,162,1);";
const char kOtherTabStyle[] = "font-size:19px;font-weight:bold;font-family:\"MicroSoft YaHei\";color:rgba(51,51,51,1);";

// Appended to Qt's web-channel client: the page-global channel the page script
// set-up of the service expects. No object "workoutobject" is registered; the page
// reaches the client through "content".
const char kChannelSetup[] = "\nvar workoutobject;\n"
                             "new QWebChannel(qt.webChannelTransport, function(channel) {"
                             " workoutobject = channel.objects.workoutobject; });\n";

// Callers hand the spacer to a layout, which owns and deletes it.
QSpacerItem* HSpacer()
{
    return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

QSpacerItem* VSpacer(int height = 20)
{
    return new QSpacerItem(20, height, QSizePolicy::Minimum, QSizePolicy::Expanding);
}

// One framed input row: a logo label and an edit without frame or context menu.
QLineEdit* AddInputEdit(QHBoxLayout* row, QWidget* frame, const char* name, const QString& placeholder)
{
    // Parented to the frame so that the frame-scoped style rules reach it; turning off the context
    // menu removes the right-click menu only.
    auto* edit = new QLineEdit(frame);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setPlaceholderText(placeholder);
    edit->setFrame(false);
    edit->setContextMenuPolicy(Qt::NoContextMenu);
    row->addWidget(edit);
    return edit;
}

}  // namespace

Login::Login(QWidget* parent) : FramelessDialog(parent)
{
    // 1. The form, frameless on a transparent background, with a drop shadow cast
    // beside the web view; any button drags.
    SetupForm();
    SetDropShadow(20, QColor(0, 0, 0, 170), ShadowOn::PanelBehindBackWidget);
    SetDrag(DragButtons::Any, DragButtons::Any);

    // 2. The sign-in web page: its addresses now, the view with its page right
    // after the window's first paint (see eventFilter), so the engine's start
    // does not hold back the form.
    serviceBase_ = QUrl(platform::WebServiceBaseUrl());
    // serviceBase_ is later handed to the page, which uses it to decide which addresses it
    // follows.
    signInUrl_ = QUrl(SignInPageUrl());

    // 3. Tabs switch on hover; the error line starts hidden; the account takes digits.
    plPageBtn_->installEventFilter(this);
    // Both tabs report their Enter events to eventFilter, so the page switches on hover rather
    // than on click.
    accountPswPageBtn_->installEventFilter(this);
    errorHintLab_->hide();
    // The validator accepts digits only; together with setMaxLength(11), the account is 1 to 11
    // digits, and an empty field is caught by on_loginBtn_clicked.
    inputAccountEdit_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]+$")), inputAccountEdit_));

    // 4. The remembered account.
    FillRememberedAccount();

    // 5. A steady repaint of the dialog and the web view.
    auto* repaintTimer = new QTimer(this);
    connect(repaintTimer, &QTimer::timeout, this, [this] {
        update();
        if (webView_)
            webView_->update();
    });
    // Fires once a second for the dialog's whole life; the timer is a child of the dialog and goes
    // with it.
    repaintTimer->start(1000);

    // 6.
    setWindowTitle(QStringLiteral("登录"));
    // Must follow SetupForm: it connects each on_<name>_clicked slot to the child whose object
    // name matches at this moment, such as loginBtn and getAccountHelpBtn.
    QMetaObject::connectSlotsByName(this);
}

Login::~Login()
{
    // The page must go before the profile it was made from.
    delete webView_;
    // Reset so that nothing later reaches the deleted view.
    webView_ = nullptr;
}

void Login::SetupForm()
{
    setObjectName(QStringLiteral("LoginClass"));
    resize(389, 565);
    setMinimumSize(389, 565);
    setWindowIcon(QIcon(QStringLiteral(":/Classvue/icon/icon.ico")));
    setWindowTitle(QStringLiteral("Login"));
    setStyleSheet(QString::fromUtf8(kLoginStyle));

    QWidget* backWid = AddBackWidget(QMargins(9, 9, 9, 9));

    auto* column = new QVBoxLayout(backWid);
    column->setObjectName(QStringLiteral("verticalLayout"));
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);

    auto* topWid = new QWidget(backWid);
    topWid->setObjectName(QStringLiteral("topWid"));
    auto* topRow = new QHBoxLayout(topWid);
    topRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    topRow->addItem(HSpacer());
    QPushButton* closeBtn = MakeCloseButton(QStringLiteral(":/Classvue/Resources/slices/close.png"), topWid);
    // Auto-default is off on every button, so pressing Enter in an edit presses none of them.
    closeBtn->setAutoDefault(false);
    topRow->addWidget(closeBtn);
    column->addWidget(topWid);

    auto* stackTopWid = new QWidget(backWid);
    stackTopWid->setObjectName(QStringLiteral("stackTopWid"));
    auto* tabRow = new QHBoxLayout(stackTopWid);
    tabRow->setObjectName(QStringLiteral("horizontalLayout"));
    tabRow->addItem(HSpacer());
    plPageBtn_ = new QPushButton(QStringLiteral("Pelora登录"), stackTopWid);
    plPageBtn_->setObjectName(QStringLiteral("PlPageBtn"));
    plPageBtn_->setAutoDefault(false);
    // The web tab starts as the current one, matching page 0, which is set at the end.
    plPageBtn_->setStyleSheet(QString::fromUtf8(kCurrentTabStyle));
    tabRow->addWidget(plPageBtn_);
    tabRow->addItem(HSpacer());
    accountPswPageBtn_ = new QPushButton(QStringLiteral("账号登录"), stackTopWid);
    accountPswPageBtn_->setObjectName(QStringLiteral("AccountPswPageBtn"));
    accountPswPageBtn_->setAutoDefault(false);
    accountPswPageBtn_->setStyleSheet(QString::fromUtf8(kOtherTabStyle));
    tabRow->addWidget(accountPswPageBtn_);
    tabRow->addItem(HSpacer());
    column->addWidget(stackTopWid);

    stackedWidget_ = new QStackedWidget(backWid);
    stackedWidget_->setObjectName(QStringLiteral("stackedWidget"));
    column->addWidget(stackedWidget_);

    // Page 0: the sign-in web page.
    auto* webPage = new QWidget(stackedWidget_);
    webPage->setObjectName(QStringLiteral("WebPage"));
    // Left empty here; CreateWebView fills cell 0,0 with the view after the first expose.
    webPageGrid_ = new QGridLayout(webPage);
    webPageGrid_->setObjectName(QStringLiteral("gridLayout_2"));
    stackedWidget_->addWidget(webPage);

    // Page 1: account and password.
    auto* accountPage = new QWidget(stackedWidget_);
    accountPage->setObjectName(QStringLiteral("AccountPswPage"));
    auto* grid = new QGridLayout(accountPage);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setVerticalSpacing(20);
    grid->setContentsMargins(0, 0, 0, 0);
    // Columns 0 and 3 hold expanding spacers and the inputs span columns 1 and 2, which centres
    // the 290 px frames.
    grid->addItem(VSpacer(10), 0, 1, 1, 2);
    grid->addItem(HSpacer(), 1, 0);
    grid->addItem(HSpacer(), 1, 3);

    auto* accountFrame = new QFrame(accountPage);
    accountFrame->setObjectName(QStringLiteral("accountFrame"));
    accountFrame->setMinimumSize(290, 42);
    accountFrame->setFrameShape(QFrame::StyledPanel);
    auto* accountRow = new QHBoxLayout(accountFrame);
    accountRow->setObjectName(QStringLiteral("horizontalLayout_4"));
    accountRow->setSpacing(17);
    accountRow->setContentsMargins(14, 0, 0, 0);
    auto* accountLab = new QLabel(accountFrame);
    accountLab->setObjectName(QStringLiteral("accountLab"));
    accountLab->setMaximumSize(13, 16);
    accountLab->setPixmap(QPixmap(QStringLiteral(":/login/Resources/login/accountLogo.png")));
    accountLab->setScaledContents(true);
    accountRow->addWidget(accountLab);
    inputAccountEdit_ = AddInputEdit(accountRow, accountFrame, "inputAccountEdit", QStringLiteral("请输入账号"));
    inputAccountEdit_->setMaxLength(11);
    grid->addWidget(accountFrame, 1, 1, 1, 2);

    auto* pswFrame = new QFrame(accountPage);
    pswFrame->setObjectName(QStringLiteral("pswFrame"));
    pswFrame->setMinimumSize(290, 42);
    pswFrame->setFrameShape(QFrame::StyledPanel);
    auto* pswRow = new QHBoxLayout(pswFrame);
    pswRow->setObjectName(QStringLiteral("horizontalLayout_3"));
    pswRow->setSpacing(17);
    pswRow->setContentsMargins(14, 0, 0, 0);
    auto* pswLab = new QLabel(pswFrame);
    pswLab->setObjectName(QStringLiteral("pswLab"));
    pswLab->setMaximumSize(13, 19);
    pswLab->setPixmap(QPixmap(QStringLiteral(":/login/Resources/login/pswLogo.png")));
    pswLab->setScaledContents(true);
    pswRow->addWidget(pswLab);
    inputPswEdit_ = AddInputEdit(pswRow, pswFrame, "inputPswEdit", QStringLiteral("请输入密码"));
    inputPswEdit_->setEchoMode(QLineEdit::Password);
    grid->addWidget(pswFrame, 2, 1, 1, 2);

    // Stays visible until FillRememberedAccount hides it or a failed sign-in shows it again;
    // on_loginBtn_clicked checks the code only while it is visible.
    identifyingWid_ = new QWidget(accountPage);
    identifyingWid_->setObjectName(QStringLiteral("identifyingWid"));
    identifyingWid_->setMinimumHeight(50);
    auto* codeOuterRow = new QHBoxLayout(identifyingWid_);
    codeOuterRow->setObjectName(QStringLiteral("horizontalLayout_6"));
    codeOuterRow->addItem(HSpacer());
    auto* identifyingFrame = new QFrame(identifyingWid_);
    identifyingFrame->setObjectName(QStringLiteral("identifyingFrame"));
    identifyingFrame->setMinimumSize(290, 42);
    auto* codeRow = new QHBoxLayout(identifyingFrame);
    codeRow->setObjectName(QStringLiteral("horizontalLayout_5"));
    codeRow->setSpacing(3);
    codeRow->setContentsMargins(18, 0, 5, 0);
    auto* identifyingLogo = new QLabel(QStringLiteral("验证码"), identifyingFrame);
    identifyingLogo->setObjectName(QStringLiteral("identifyingLogo"));
    codeRow->addWidget(identifyingLogo);
    identifyingInputEdit_ =
        AddInputEdit(codeRow, identifyingFrame, "identifyingInputEdit", QStringLiteral("输入验证码"));
    identifyingCode_ = new IdentifyingCode(identifyingFrame);
    identifyingCode_->setObjectName(QStringLiteral("identifyingCode"));
    identifyingCode_->setFixedSize(76, 28);
    codeRow->addWidget(identifyingCode_);
    auto* refreshBtn = new QPushButton(identifyingFrame);
    refreshBtn->setObjectName(QStringLiteral("refreshIdentifyingCodeBtn"));
    refreshBtn->setIcon(QIcon(QStringLiteral(":/login/Resources/login/refresh_identifying.png")));
    refreshBtn->setIconSize(QSize(16, 16));
    refreshBtn->setAutoDefault(false);
    codeRow->addWidget(refreshBtn);
    codeOuterRow->addWidget(identifyingFrame);
    codeOuterRow->addItem(HSpacer());
    grid->addWidget(identifyingWid_, 3, 0, 1, 4);

    grid->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), 4, 1, 1, 2);

    rememberCheckBtn_ = new QCheckBox(QStringLiteral("记住密码"), accountPage);
    rememberCheckBtn_->setObjectName(QStringLiteral("rememberCheckBtn"));
    rememberCheckBtn_->setChecked(false);
    grid->addWidget(rememberCheckBtn_, 5, 1, 1, 2);

    auto* loginBtn = new QPushButton(QStringLiteral("立即登录"), accountPage);
    loginBtn->setObjectName(QStringLiteral("loginBtn"));
    loginBtn->setMinimumSize(290, 42);
    loginBtn->setAutoDefault(false);
    grid->addWidget(loginBtn, 6, 1, 1, 2);

    // Preset with the wrong-credentials text, but hidden by the constructor until ShowError sets
    // and shows it.
    errorHintLab_ = new QLabel(QStringLiteral("账号有误/密码有误，请重新输入！"), accountPage);
    errorHintLab_->setObjectName(QStringLiteral("errorHintLab"));
    errorHintLab_->setTextFormat(Qt::PlainText);
    grid->addWidget(errorHintLab_, 7, 1);

    grid->addItem(VSpacer(40), 8, 1, 1, 2);

    auto* helpRow = new QHBoxLayout();
    helpRow->addItem(HSpacer());
    auto* helpBtn = new QPushButton(QStringLiteral("如何获取帐号？"), accountPage);
    helpBtn->setObjectName(QStringLiteral("getAccountHelpBtn"));
    helpBtn->setMinimumSize(105, 20);
    helpBtn->setAutoDefault(false);
    helpRow->addWidget(helpBtn);
    helpRow->addItem(HSpacer());
    grid->addLayout(helpRow, 9, 0, 1, 4);

    stackedWidget_->addWidget(accountPage);
    // Index 0 is the web page and index 1 the account form; eventFilter relies on this order.
    stackedWidget_->setCurrentIndex(0);
}

void Login::showEvent(QShowEvent* event)
{
    // The filter goes on the QWindow, not the widget, because Expose events are delivered to the
    // window; once the view exists, later shows install nothing.
    FramelessDialog::showEvent(event);
    // The window exists now and is mapped right after this; its first expose
    // brings the web view (eventFilter).
    if (!webView_ && windowHandle())
        windowHandle()->installEventFilter(this);
}

bool Login::PaintThenCreateWebView(QObject* window, QEvent* expose)
{
    // The window paints the whole form and flushes it to the screen while it
    // handles its first expose; only then does the view start the engine, which
    // blocks this thread while it starts. Both within this one expose, so that
    // the view is there once the window counts as exposed.
    window->removeEventFilter(this);
    // The filter is removed first, so this resent expose reaches the window's own handling instead
    // of coming back here; returning true keeps the original from being delivered a second time.
    QCoreApplication::sendEvent(window, expose);
    CreateWebView();
    return true;
}

void Login::CreateWebView()
{
    // The view's parent is the web page widget that owns webPageGrid_.
    webView_ = new QWebEngineView(webPageGrid_->parentWidget());
    webView_->setObjectName(QStringLiteral("PlWebPage"));
    webView_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    webPageGrid_->addWidget(webView_, 0, 0);
    // SetupWebPage needs webView_ to exist, since the page is created with it.
    SetupWebPage();
    // Shown on the next turn of the event loop: the page's first loading tasks,
    // queued by its load, run before the view's own set-up on screen.
    QMetaObject::invokeMethod(webView_, &QWidget::show, Qt::QueuedConnection);
}

void Login::SetupWebPage()
{
    // 1. Profile, channel and the page's answer object, all owned by the dialog.
    profile_ = new QWebEngineProfile(QStringLiteral("LoginProfile"), this);
    channel_ = new QWebChannel(this);
    webText_ = new WebText(this);

    // 2. Qt's web-channel client plus the page-global channel, at document creation.
    QFile channelScript(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (channelScript.open(QIODevice::ReadOnly)) {
        QWebEngineScript script;
        script.setName(QStringLiteral("qwebchannel.js"));
        script.setSourceCode(QString::fromUtf8(channelScript.readAll()) + QString::fromUtf8(kChannelSetup));
        script.setWorldId(QWebEngineScript::MainWorld);
        // DocumentCreation runs the script before the page's own scripts, so the channel exists
        // when they look for it; MainWorld shares their JavaScript context.
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        script.setRunsOnSubFrames(false);
        profile_->scripts()->insert(script);
    } else {
        LOG(WARNING) << "web-channel client script missing; the sign-in page gets no injected channel";
    }

    // 3. The sign-in page of the web service; the view follows only that origin.
    page_ = new LoginWebPage(serviceBase_, profile_, webView_);
    // Loaded before setPage; the page is still in place before the view is shown by the queued
    // call in CreateWebView.
    page_->load(signInUrl_);
    webView_->setPage(page_);

    // 4. "content" carries the page's answer to RcvText.
    channel_->registerObject(QStringLiteral("content"), webText_);
    page_->setWebChannel(channel_);
    connect(webText_, &WebText::SendText, this, &Login::RcvText);
}

void Login::FillRememberedAccount()
{
    const AccountInfo account = LoadAccountInfo();
    // Only a readable file with is_remember true fills the form; the picture code is then hidden,
    // so a remembered sign-in needs no code.
    if (account.ok && account.is_remember) {
        inputAccountEdit_->setText(account.account);
        inputPswEdit_->setText(account.password);
        identifyingWid_->hide();
        rememberCheckBtn_->setChecked(true);
    }
}

bool Login::IsSignInPageShown() const
{
    if (!page_)
        return false;
    const QUrl shown = page_->url();
    // Only the path is compared, so the sign-in page with another query or fragment still counts;
    // IsAllowed must accept the address as well.
    return page_->IsAllowed(shown) && shown.path() == signInUrl_.path();
}

void Login::RcvText(const QString& str)
{
    // An answer that arrives after the window closed, or while the view shows another page, is
    // dropped, so only the sign-in page can end the dialog this way.
    if (!isVisible() || !IsSignInPageShown()) {
        LOG(WARNING) << "sign-in answer ignored: the sign-in page is not shown";
        return;
    }
    const JsonAnswer answer(str.toStdString());
    InstitutionListResult result = answer.ParseInstitutionList();
    // Here isStudent_ means that the institution list parsed; a bad answer still ends the dialog
    // with 1 and isStudent_ false.
    isStudent_ = result.ok;
    institutions_ = std::move(result.institutions);
    done(1);
}

void Login::ShowError(const QString& text)
{
    errorHintLab_->setText(text);
    errorHintLab_->show();
}

void Login::on_closeBtn_clicked()
{
    // Code 3, distinct from the two sign-in results 1 and 2.
    done(3);
}

void Login::on_loginBtn_clicked()
{
    const QString account = inputAccountEdit_->text();
    // The checks run in the order account, password, code; the first failure shows its message and
    // sends nothing.
    if (account.isEmpty()) {
        ShowError(QStringLiteral("请输入账号"));
        return;
    }
    const QString password = inputPswEdit_->text();
    if (password.isEmpty()) {
        ShowError(QStringLiteral("请输入密码"));
        return;
    }
    if (!identifyingWid_->isHidden()) {
        const QString typed = identifyingInputEdit_->text();
        if (typed.isEmpty()) {
            ShowError(QStringLiteral("请输入验证码"));
            return;
        }
        // Case-insensitive: typing "abcd" matches a code shown as "aBcD".
        if (typed.compare(identifyingCode_->Code(), Qt::CaseInsensitive) != 0) {
            ShowError(QStringLiteral("验证码有误"));
            return;
        }
    }

    // The old error line is hidden before the request, so it does not show during the wait.
    errorHintLab_->hide();
    // The account and password go into the address built by AccountLoginUrl; the call returns only
    // when the request has ended.
    const HttpResult reply = HttpGetWithLoading(AccountLoginUrl(account, password), this);
    // If done(1) already ran, this reply must not replace its result or call done again.
    if (!isVisible()) {
        // The sign-in page answered while the request was waiting.
        return;
    }
    if (!reply.ok) {
        // A local dialog without a parent, modal until dismissed; the form keeps what was typed
        // for another try.
        AskDlg ask;
        ask.SetHintMsg(QStringLiteral("网络错误，请重新登录！"));
        ask.exec();
        return;
    }

    const JsonAnswer answer(reply.body.toString().toStdString());
    LoginResult result = answer.ParseLoginResult();
    if (result.ok) {
        errorHintLab_->hide();
        isStudent_ = result.isStudent;
        institutions_ = std::move(result.institutions);
        // Saved only after a successful sign-in, so a rejected password is never written; the
        // remember box decides whether the password is kept.
        SaveAccountInfo(account, password, rememberCheckBtn_->isChecked());
        done(2);
        return;
    }
    // After any rejection the picture code appears with a fresh code, even if it was hidden for a
    // remembered account.
    identifyingWid_->show();
    identifyingCode_->Refresh();
    ShowError(QStringLiteral("账号有误/密码有误，请重新输入！"));
}

void Login::on_refreshIdentifyingCodeBtn_clicked()
{
    identifyingCode_->Refresh();
}

void Login::on_getAccountHelpBtn_clicked()
{
    // Any earlier help window is deleted first, so only the newest one is kept in helpDlg_;
    // deleting a null pointer does nothing.
    delete helpDlg_.data();
    helpDlg_ = new HowGetAccountDlg(this);
    helpDlg_->show();
    // Moved after show; at the 389 x 565 minimum size, the offset from the dialog's top-left is
    // (55, 56).
    helpDlg_->move(pos() + QPoint(width() / 7, height() / 10));
}

bool Login::eventFilter(QObject* watched, QEvent* event)
{
    // Acts only on a real expose of the native window while no view exists; an Expose that reports
    // the window as not exposed is passed on.
    if (event->type() == QEvent::Expose && watched == windowHandle() && !webView_ && windowHandle()->isExposed())
        return PaintThenCreateWebView(watched, event);
    if (event->type() == QEvent::Enter) {
        if (watched == plPageBtn_) {
            stackedWidget_->setCurrentIndex(0);
            plPageBtn_->setStyleSheet(QString::fromUtf8(kCurrentTabStyle));
            accountPswPageBtn_->setStyleSheet(QString::fromUtf8(kOtherTabStyle));
        } else if (watched == accountPswPageBtn_) {
            stackedWidget_->setCurrentIndex(1);
            accountPswPageBtn_->setStyleSheet(QString::fromUtf8(kCurrentTabStyle));
            plPageBtn_->setStyleSheet(QString::fromUtf8(kOtherTabStyle));
        }
    }
    // Every event, including the tabs' Enter events, still goes on to FramelessDialog's filter.
    return FramelessDialog::eventFilter(watched, event);
}

void Login::mousePressEvent(QMouseEvent* event)
{
    // A press anywhere on the dialog closes the help window first, then goes on to
    // FramelessDialog.
    delete helpDlg_.data();
    FramelessDialog::mousePressEvent(event);
}
