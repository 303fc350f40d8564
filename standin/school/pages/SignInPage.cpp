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
    reply.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("no-store")));
    return reply;
}

QByteArray pageHtml(bool withScanLink)
{
    QFile file(QStringLiteral(":/school/pages/signin/plLogin.html"));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QByteArray html = file.readAll();
    if (withScanLink) {
        html.replace("<!--SCAN-->", QStringLiteral("<a id=\"scan\" href=\"#\">模拟扫码登录（演示）</a>").toUtf8());
    }
    return html;
}

}  // namespace

SignInPage::SignInPage(HttpServer& server) : state_(std::make_shared<State>())
{
    const std::shared_ptr<State> state = state_;
    const QString page = QString::fromLatin1(paths::kSignInPage);

    server.setHandler(page, [state](const HttpRequest&) {
        bool scan;
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            scan = state->scanAnswer.has_value();
        }
        const QByteArray html = pageHtml(scan);
        if (html.isEmpty()) {
            return HttpReply::withStatus(500);
        }
        return uncached(HttpReply::bytes("text/html; charset=utf-8", html));
    });
    server.setHandler(page + QStringLiteral("/qrcode.png"), [](const HttpRequest&) {
        return uncached(HttpReply::bytes("image/png", DemoPictures::qrPicture(QStringLiteral("sign-in"))));
    });
    server.setHandler(page + QStringLiteral("/answer"), [state](const HttpRequest&) {
        std::lock_guard<std::mutex> lock(state->mutex);
        if (!state->answer) {
            return uncached(HttpReply::withStatus(204));
        }
        return uncached(HttpReply::bytes("text/plain; charset=utf-8", *state->answer));
    });
    server.setHandler(page + QStringLiteral("/scan"), [state](const HttpRequest& request) {
        if (request.method != QLatin1String("POST")) {
            return HttpReply::withStatus(405);
        }
        std::lock_guard<std::mutex> lock(state->mutex);
        if (!state->scanAnswer) {
            return HttpReply::withStatus(404);
        }
        state->answer = state->scanAnswer;
        return uncached(HttpReply::withStatus(204));
    });
}

SignInPage::~SignInPage() = default;

void SignInPage::setAnswer(const QByteArray& text)
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->answer = text;
}

void SignInPage::clearAnswer()
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->answer.reset();
}

std::optional<QByteArray> SignInPage::answer() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->answer;
}

void SignInPage::setScanAnswer(const QByteArray& text)
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->scanAnswer = text;
}

}  // namespace school
