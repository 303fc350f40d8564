#pragma once

#include <QByteArray>

#include <memory>
#include <optional>

namespace school {

class HttpServer;

// The school's sign-in page "/wap/plLogin": it shows a QR code and, once the school
// has an answer for the sign-in, hands that text to the client through the web
// channel object "content" (content.receiveText), once per page load. The page
// asks the stand-in for the answer, so a test decides what the client receives and
// when. Thread-safe.
//
// Routes: "/wap/plLogin" (the page), "/wap/plLogin/qrcode.png" (its QR picture),
// "/wap/plLogin/answer" (200 with the answer text, 204 while there is none) and
// "/wap/plLogin/scan" (POST: takes the scan answer as the answer, see below).
class SignInPage {
public:
    // Installs the routes. The routes share the page's state, so either object may go first.
    explicit SignInPage(HttpServer& server);
    ~SignInPage();
    SignInPage(const SignInPage&) = delete;
    SignInPage& operator=(const SignInPage&) = delete;

    // The text the page hands over, from its next look on (any text, JSON or not).
    void SetAnswer(const QByteArray& text);
    void ClearAnswer();
    std::optional<QByteArray> Answer() const;

    // For the demo: when set, the page offers a link that stands in for scanning
    // the code with the phone app, and that link makes this text the answer.
    void SetScanAnswer(const QByteArray& text);

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace school
