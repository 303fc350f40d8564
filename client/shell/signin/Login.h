#pragma once

#include "FramelessDialog.h"
#include "Records.h"

#include <QPointer>
#include <QUrl>

#include <vector>

class HowGetAccountDlg;
class IdentifyingCode;
class LoginWebPage;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QMouseEvent;
class QPushButton;
class QShowEvent;
class QStackedWidget;
class QWebChannel;
class QWebEngineProfile;
class QWebEngineView;
class WebText;

// The modal sign-in dialog. Page 0 shows the school's sign-in web page (QR code
// scanned with the Pelora app), which hands its answer to the client through the
// web channel object "content" (WebText::receiveText); page 1 signs in with
// account, password and, when shown, a picture code. GUI thread only.
//
// exec() returns 1 after the sign-in page's answer, 2 after an accepted account
// sign-in, 3 after the close button and 0 when rejected (Escape). After 1 and 2
// IsStudent() and Institutions() hold what the web service returned; after any
// other result they stay false and empty.
//
// The web view "PlWebPage" (and with it the browser engine, whose start blocks
// the GUI thread) is created right after the dialog's first paint on screen,
// within the window's first expose, in its place on page 0: the form is on
// screen at once and the account page works while the sign-in page is still
// starting. A dialog that is never shown starts no engine.
class Login : public FramelessDialog {
    Q_OBJECT
public:
    explicit Login(QWidget* parent = nullptr);
    ~Login() override;

    bool IsStudent() const { return isStudent_; }
    const std::vector<InstitutionInfo>& Institutions() const { return institutions_; }

public slots:
    // The sign-in page's answer. Acted on only while the view shows the sign-in
    // page of the web service; otherwise logged and ignored.
    void RcvText(const QString& str);

private slots:
    void on_closeBtn_clicked();
    void on_loginBtn_clicked();
    void on_refreshIdentifyingCodeBtn_clicked();
    void on_getAccountHelpBtn_clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void SetupForm();
    bool PaintThenCreateWebView(QObject* window, QEvent* expose);
    void CreateWebView();
    void SetupWebPage();
    void FillRememberedAccount();
    void ShowError(const QString& text);
    bool IsSignInPageShown() const;

    QPushButton* plPageBtn_ = nullptr;
    QPushButton* accountPswPageBtn_ = nullptr;
    QStackedWidget* stackedWidget_ = nullptr;
    QGridLayout* webPageGrid_ = nullptr;
    QWebEngineView* webView_ = nullptr;
    QLineEdit* inputAccountEdit_ = nullptr;
    QLineEdit* inputPswEdit_ = nullptr;
    QWidget* identifyingWid_ = nullptr;
    QLineEdit* identifyingInputEdit_ = nullptr;
    IdentifyingCode* identifyingCode_ = nullptr;
    QCheckBox* rememberCheckBtn_ = nullptr;
    QLabel* errorHintLab_ = nullptr;

    QWebEngineProfile* profile_ = nullptr;
    QWebChannel* channel_ = nullptr;
    WebText* webText_ = nullptr;
    LoginWebPage* page_ = nullptr;
    // Read at construction, like the rest of the settings the dialog uses.
    QUrl serviceBase_;
    QUrl signInUrl_;

    bool isStudent_ = false;
    std::vector<InstitutionInfo> institutions_;
    QPointer<HowGetAccountDlg> helpDlg_;
};
