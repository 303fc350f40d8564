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

const char kCurrentTabStyle[] =
    "font-size:19px;font-weight:bold;font-family:\"MicroSoft YaHei\";color:rgba(29,169,162,1);";
const char kOtherTabStyle[] = "font-size:19px;font-weight:bold;font-family:\"MicroSoft YaHei\";color:rgba(51,51,51,1);";

// Appended to Qt's web-channel client: the page-global channel the page script
// set-up of the service expects. No object "workoutobject" is registered; the page
// reaches the client through "content".
const char kChannelSetup[] = "\nvar workoutobject;\n"
                             "new QWebChannel(qt.webChannelTransport, function(channel) {"
                             " workoutobject = channel.objects.workoutobject; });\n";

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
    m_serviceBase = QUrl(platform::WebServiceBaseUrl());
    m_signInUrl = QUrl(SignInPageUrl());

    // 3. Tabs switch on hover; the error line starts hidden; the account takes digits.
    m_plPageBtn->installEventFilter(this);
    m_accountPswPageBtn->installEventFilter(this);
    m_errorHintLab->hide();
    m_inputAccountEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]+$")), m_inputAccountEdit));

    // 4. The remembered account.
    FillRememberedAccount();

    // 5. A steady repaint of the dialog and the web view.
    auto* repaintTimer = new QTimer(this);
    connect(repaintTimer, &QTimer::timeout, this, [this] {
        update();
        if (m_webView)
            m_webView->update();
    });
    repaintTimer->start(1000);

    // 6.
    setWindowTitle(QStringLiteral("登录"));
    QMetaObject::connectSlotsByName(this);
}

Login::~Login()
{
    // The page must go before the profile it was made from.
    delete m_webView;
    m_webView = nullptr;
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
    closeBtn->setAutoDefault(false);
    topRow->addWidget(closeBtn);
    column->addWidget(topWid);

    auto* stackTopWid = new QWidget(backWid);
    stackTopWid->setObjectName(QStringLiteral("stackTopWid"));
    auto* tabRow = new QHBoxLayout(stackTopWid);
    tabRow->setObjectName(QStringLiteral("horizontalLayout"));
    tabRow->addItem(HSpacer());
    m_plPageBtn = new QPushButton(QStringLiteral("Pelora登录"), stackTopWid);
    m_plPageBtn->setObjectName(QStringLiteral("PlPageBtn"));
    m_plPageBtn->setAutoDefault(false);
    m_plPageBtn->setStyleSheet(QString::fromUtf8(kCurrentTabStyle));
    tabRow->addWidget(m_plPageBtn);
    tabRow->addItem(HSpacer());
    m_accountPswPageBtn = new QPushButton(QStringLiteral("账号登录"), stackTopWid);
    m_accountPswPageBtn->setObjectName(QStringLiteral("AccountPswPageBtn"));
    m_accountPswPageBtn->setAutoDefault(false);
    m_accountPswPageBtn->setStyleSheet(QString::fromUtf8(kOtherTabStyle));
    tabRow->addWidget(m_accountPswPageBtn);
    tabRow->addItem(HSpacer());
    column->addWidget(stackTopWid);

    m_stackedWidget = new QStackedWidget(backWid);
    m_stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    column->addWidget(m_stackedWidget);

    // Page 0: the sign-in web page.
    auto* webPage = new QWidget(m_stackedWidget);
    webPage->setObjectName(QStringLiteral("WebPage"));
    m_webPageGrid = new QGridLayout(webPage);
    m_webPageGrid->setObjectName(QStringLiteral("gridLayout_2"));
    m_stackedWidget->addWidget(webPage);

    // Page 1: account and password.
    auto* accountPage = new QWidget(m_stackedWidget);
    accountPage->setObjectName(QStringLiteral("AccountPswPage"));
    auto* grid = new QGridLayout(accountPage);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setVerticalSpacing(20);
    grid->setContentsMargins(0, 0, 0, 0);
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
    m_inputAccountEdit = AddInputEdit(accountRow, accountFrame, "inputAccountEdit", QStringLiteral("请输入账号"));
    m_inputAccountEdit->setMaxLength(11);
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
    m_inputPswEdit = AddInputEdit(pswRow, pswFrame, "inputPswEdit", QStringLiteral("请输入密码"));
    m_inputPswEdit->setEchoMode(QLineEdit::Password);
    grid->addWidget(pswFrame, 2, 1, 1, 2);

    m_identifyingWid = new QWidget(accountPage);
    m_identifyingWid->setObjectName(QStringLiteral("identifyingWid"));
    m_identifyingWid->setMinimumHeight(50);
    auto* codeOuterRow = new QHBoxLayout(m_identifyingWid);
    codeOuterRow->setObjectName(QStringLiteral("horizontalLayout_6"));
    codeOuterRow->addItem(HSpacer());
    auto* identifyingFrame = new QFrame(m_identifyingWid);
    identifyingFrame->setObjectName(QStringLiteral("identifyingFrame"));
    identifyingFrame->setMinimumSize(290, 42);
    auto* codeRow = new QHBoxLayout(identifyingFrame);
    codeRow->setObjectName(QStringLiteral("horizontalLayout_5"));
    codeRow->setSpacing(3);
    codeRow->setContentsMargins(18, 0, 5, 0);
    auto* identifyingLogo = new QLabel(QStringLiteral("验证码"), identifyingFrame);
    identifyingLogo->setObjectName(QStringLiteral("identifyingLogo"));
    codeRow->addWidget(identifyingLogo);
    m_identifyingInputEdit =
        AddInputEdit(codeRow, identifyingFrame, "identifyingInputEdit", QStringLiteral("输入验证码"));
    m_identifyingCode = new IdentifyingCode(identifyingFrame);
    m_identifyingCode->setObjectName(QStringLiteral("identifyingCode"));
    m_identifyingCode->setFixedSize(76, 28);
    codeRow->addWidget(m_identifyingCode);
    auto* refreshBtn = new QPushButton(identifyingFrame);
    refreshBtn->setObjectName(QStringLiteral("refreshIdentifyingCodeBtn"));
    refreshBtn->setIcon(QIcon(QStringLiteral(":/login/Resources/login/refresh_identifying.png")));
    refreshBtn->setIconSize(QSize(16, 16));
    refreshBtn->setAutoDefault(false);
    codeRow->addWidget(refreshBtn);
    codeOuterRow->addWidget(identifyingFrame);
    codeOuterRow->addItem(HSpacer());
    grid->addWidget(m_identifyingWid, 3, 0, 1, 4);

    grid->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), 4, 1, 1, 2);

    m_rememberCheckBtn = new QCheckBox(QStringLiteral("记住密码"), accountPage);
    m_rememberCheckBtn->setObjectName(QStringLiteral("rememberCheckBtn"));
    m_rememberCheckBtn->setChecked(false);
    grid->addWidget(m_rememberCheckBtn, 5, 1, 1, 2);

    auto* loginBtn = new QPushButton(QStringLiteral("立即登录"), accountPage);
    loginBtn->setObjectName(QStringLiteral("loginBtn"));
    loginBtn->setMinimumSize(290, 42);
    loginBtn->setAutoDefault(false);
    grid->addWidget(loginBtn, 6, 1, 1, 2);

    m_errorHintLab = new QLabel(QStringLiteral("账号有误/密码有误，请重新输入！"), accountPage);
    m_errorHintLab->setObjectName(QStringLiteral("errorHintLab"));
    m_errorHintLab->setTextFormat(Qt::PlainText);
    grid->addWidget(m_errorHintLab, 7, 1);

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

    m_stackedWidget->addWidget(accountPage);
    m_stackedWidget->setCurrentIndex(0);
}

void Login::showEvent(QShowEvent* event)
{
    FramelessDialog::showEvent(event);
    // The window exists now and is mapped right after this; its first expose
    // brings the web view (eventFilter).
    if (!m_webView && windowHandle())
        windowHandle()->installEventFilter(this);
}

bool Login::PaintThenCreateWebView(QObject* window, QEvent* expose)
{
    // The window paints the whole form and flushes it to the screen while it
    // handles its first expose; only then does the view start the engine, which
    // blocks this thread while it starts. Both within this one expose, so that
    // the view is there once the window counts as exposed.
    window->removeEventFilter(this);
    QCoreApplication::sendEvent(window, expose);
    CreateWebView();
    return true;
}

void Login::CreateWebView()
{
    m_webView = new QWebEngineView(m_webPageGrid->parentWidget());
    m_webView->setObjectName(QStringLiteral("PlWebPage"));
    m_webView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_webPageGrid->addWidget(m_webView, 0, 0);
    SetupWebPage();
    // Shown on the next turn of the event loop: the page's first loading tasks,
    // queued by its load, run before the view's own set-up on screen.
    QMetaObject::invokeMethod(m_webView, &QWidget::show, Qt::QueuedConnection);
}

void Login::SetupWebPage()
{
    // 1. Profile, channel and the page's answer object, all owned by the dialog.
    m_profile = new QWebEngineProfile(QStringLiteral("LoginProfile"), this);
    m_channel = new QWebChannel(this);
    m_webText = new WebText(this);

    // 2. Qt's web-channel client plus the page-global channel, at document creation.
    QFile channelScript(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (channelScript.open(QIODevice::ReadOnly)) {
        QWebEngineScript script;
        script.setName(QStringLiteral("qwebchannel.js"));
        script.setSourceCode(QString::fromUtf8(channelScript.readAll()) + QString::fromUtf8(kChannelSetup));
        script.setWorldId(QWebEngineScript::MainWorld);
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        script.setRunsOnSubFrames(false);
        m_profile->scripts()->insert(script);
    } else {
        LOG(WARNING) << "web-channel client script missing; the sign-in page gets no injected channel";
    }

    // 3. The sign-in page of the web service; the view follows only that origin.
    m_page = new LoginWebPage(m_serviceBase, m_profile, m_webView);
    m_page->load(m_signInUrl);
    m_webView->setPage(m_page);

    // 4. "content" carries the page's answer to RcvText.
    m_channel->registerObject(QStringLiteral("content"), m_webText);
    m_page->setWebChannel(m_channel);
    connect(m_webText, &WebText::SendText, this, &Login::RcvText);
}

void Login::FillRememberedAccount()
{
    const AccountInfo account = LoadAccountInfo();
    if (account.ok && account.is_remember) {
        m_inputAccountEdit->setText(account.account);
        m_inputPswEdit->setText(account.password);
        m_identifyingWid->hide();
        m_rememberCheckBtn->setChecked(true);
    }
}

bool Login::IsSignInPageShown() const
{
    if (!m_page)
        return false;
    const QUrl shown = m_page->url();
    return m_page->IsAllowed(shown) && shown.path() == m_signInUrl.path();
}

void Login::RcvText(const QString& str)
{
    if (!isVisible() || !IsSignInPageShown()) {
        LOG(WARNING) << "sign-in answer ignored: the sign-in page is not shown";
        return;
    }
    const JsonAnswer answer(str.toStdString());
    InstitutionListResult result = answer.ParseInstitutionList();
    m_isStudent = result.ok;
    m_institutions = std::move(result.institutions);
    done(1);
}

void Login::ShowError(const QString& text)
{
    m_errorHintLab->setText(text);
    m_errorHintLab->show();
}

void Login::on_closeBtn_clicked()
{
    done(3);
}

void Login::on_loginBtn_clicked()
{
    const QString account = m_inputAccountEdit->text();
    if (account.isEmpty()) {
        ShowError(QStringLiteral("请输入账号"));
        return;
    }
    const QString password = m_inputPswEdit->text();
    if (password.isEmpty()) {
        ShowError(QStringLiteral("请输入密码"));
        return;
    }
    if (!m_identifyingWid->isHidden()) {
        const QString typed = m_identifyingInputEdit->text();
        if (typed.isEmpty()) {
            ShowError(QStringLiteral("请输入验证码"));
            return;
        }
        if (typed.compare(m_identifyingCode->Code(), Qt::CaseInsensitive) != 0) {
            ShowError(QStringLiteral("验证码有误"));
            return;
        }
    }

    m_errorHintLab->hide();
    const HttpResult reply = HttpGetWithLoading(AccountLoginUrl(account, password), this);
    if (!isVisible()) {
        // The sign-in page answered while the request was waiting.
        return;
    }
    if (!reply.ok) {
        AskDlg ask;
        ask.SetHintMsg(QStringLiteral("网络错误，请重新登录！"));
        ask.exec();
        return;
    }

    const JsonAnswer answer(reply.body.toString().toStdString());
    LoginResult result = answer.ParseLoginResult();
    if (result.ok) {
        m_errorHintLab->hide();
        m_isStudent = result.isStudent;
        m_institutions = std::move(result.institutions);
        SaveAccountInfo(account, password, m_rememberCheckBtn->isChecked());
        done(2);
        return;
    }
    m_identifyingWid->show();
    m_identifyingCode->Refresh();
    ShowError(QStringLiteral("账号有误/密码有误，请重新输入！"));
}

void Login::on_refreshIdentifyingCodeBtn_clicked()
{
    m_identifyingCode->Refresh();
}

void Login::on_getAccountHelpBtn_clicked()
{
    delete m_helpDlg.data();
    m_helpDlg = new HowGetAccountDlg(this);
    m_helpDlg->show();
    m_helpDlg->move(pos() + QPoint(width() / 7, height() / 10));
}

bool Login::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Expose && watched == windowHandle() && !m_webView && windowHandle()->isExposed())
        return PaintThenCreateWebView(watched, event);
    if (event->type() == QEvent::Enter) {
        if (watched == m_plPageBtn) {
            m_stackedWidget->setCurrentIndex(0);
            m_plPageBtn->setStyleSheet(QString::fromUtf8(kCurrentTabStyle));
            m_accountPswPageBtn->setStyleSheet(QString::fromUtf8(kOtherTabStyle));
        } else if (watched == m_accountPswPageBtn) {
            m_stackedWidget->setCurrentIndex(1);
            m_accountPswPageBtn->setStyleSheet(QString::fromUtf8(kCurrentTabStyle));
            m_plPageBtn->setStyleSheet(QString::fromUtf8(kOtherTabStyle));
        }
    }
    return FramelessDialog::eventFilter(watched, event);
}

void Login::mousePressEvent(QMouseEvent* event)
{
    delete m_helpDlg.data();
    FramelessDialog::mousePressEvent(event);
}
