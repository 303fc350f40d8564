#include "HttpWait.h"

#include <QEventLoop>

namespace {

// The wait of a program without widgets: a local event loop, nothing on screen.
class PlainWait : public HttpWait {
public:
    void Run() override
    {
        if (!ended_)
            loop_.exec();
    }
    void End() override
    {
        ended_ = true;
        loop_.quit();
    }

private:
    QEventLoop loop_;
    bool ended_ = false;
};

// A function-local static, so a factory installed during static initialisation
// of another translation unit finds it constructed.
HttpWaitFactory& InstalledFactory()
{
    static HttpWaitFactory factory;
    return factory;
}

}  // namespace

void SetHttpWaitFactory(HttpWaitFactory factory)
{
    InstalledFactory() = std::move(factory);
}

std::unique_ptr<HttpWait> MakeHttpWait(QWidget* parent)
{
    if (const HttpWaitFactory& factory = InstalledFactory()) {
        if (std::unique_ptr<HttpWait> wait = factory(parent))
            return wait;
    }
    return std::make_unique<PlainWait>();
}
