/*
 * Serves the sign-in page and its QR picture, answer and scan endpoints. Every handler and setter
 * shares one State under its mutex, and the lambdas hold the State by shared_ptr. answer returns
 * the text set by SetAnswer, or 204 while there is none. A POST to scan copies the scan answer
 * into answer. The page shows the scan link only after SetScanAnswer has been called.
 */
#include "pages/SignInPage.h"

#include "http/HttpServer.h"
#include "web/DemoPictures.h"
#include "web/WebPaths.h"

#include <QFile>

#include <mutex>

namespace school {

struct SignInPage::State {
    mutable std::mutex mutex;
    std::optional<QByteArray> answer;
    std::optional<QByteArray> scanAnswer;
};

namespace {

HttpReply uncached(HttpReply reply)
{
    // no-store keeps a browser from reusing an earlier reply, such as a 204 sent before an answer
    // was set.
    reply.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("no-store")));
    return reply;
}

QByteArray pageHtml(bool withScanLink)
{
    QFile file(QStringLiteral(":/school/pages/signin/plLogin.html"));
    if (!file.open(QIODevice::ReadOnly)) {
        // An unreadable resource gives an empty page, which the handler turns into status 500.
        return {};
    }
    QByteArray html = file.readAll();
    if (withScanLink) {
        // If the placeholder is missing, the page is served unchanged without the link.
        html.replace("<!--SCAN-->", QStringLiteral("<a id=\"scan\" href=\"#\">模拟扫码登录（演示）</a>").toUtf8());
    }
    return html;
}

}  // namespace

SignInPage::SignInPage(HttpServer& server) : state_(std::make_shared<State>())
{
    const std::shared_ptr<State> state = state_;
    const QString page = QString::fromLatin1(paths::kSignInPage);

    server.SetHandler(page, [state](const HttpRequest&) {
        bool scan;
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            // The lock is held only to read the flag; the file is read outside it.
            scan = state->scanAnswer.has_value();
        }
        const QByteArray html = pageHtml(scan);
        if (html.isEmpty()) {
            return HttpReply::WithStatus(500);
        }
        return uncached(HttpReply::Bytes("text/html; charset=utf-8", html));
    });
    server.SetHandler(page + QStringLiteral("/qrcode.png"), [](const HttpRequest&) {
        return uncached(HttpReply::Bytes("image/png", DemoPictures::QrPicture(QStringLiteral("sign-in"))));
    });
    server.SetHandler(page + QStringLiteral("/answer"), [state](const HttpRequest&) {
        std::lock_guard<std::mutex> lock(state->mutex);
        if (!state->answer) {
            return uncached(HttpReply::WithStatus(204));
        }
        return uncached(HttpReply::Bytes("text/plain; charset=utf-8", *state->answer));
    });
    server.SetHandler(page + QStringLiteral("/scan"), [state](const HttpRequest& request) {
        // Only POST signs in, so a plain GET of this path gets 405.
        if (request.method != QLatin1String("POST")) {
            return HttpReply::WithStatus(405);
        }
        std::lock_guard<std::mutex> lock(state->mutex);
        if (!state->scanAnswer) {
            return HttpReply::WithStatus(404);
        }
        // The scan answer is copied, not moved, so it stays for later scans, and repeated POSTs
        // give the same answer.
        state->answer = state->scanAnswer;
        return uncached(HttpReply::WithStatus(204));
    });
}

SignInPage::~SignInPage() = default;

void SignInPage::SetAnswer(const QByteArray& text)
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->answer = text;
}

void SignInPage::ClearAnswer()
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->answer.reset();
}

std::optional<QByteArray> SignInPage::Answer() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->answer;
}

void SignInPage::SetScanAnswer(const QByteArray& text)
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->scanAnswer = text;
}

}  // namespace school
