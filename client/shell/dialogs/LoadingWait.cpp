#include "LoadingWait.h"

#include "GifLoadingWid.h"

#include <QPointer>

namespace {

class LoadingWait : public HttpWait {
public:
    // Built on the heap and guarded: the parent window may be destroyed while the
    // dialog's loop runs, and would then delete the dialog itself (which ends the
    // loop).
    explicit LoadingWait(QWidget* parent) : dialog_(new GifLoadingWid(parent)) {}
    ~LoadingWait() override { delete dialog_.data(); }

    void Run() override
    {
        if (!ended_ && dialog_)
            dialog_->exec();
    }
    void End() override
    {
        ended_ = true;
        if (dialog_)
            dialog_->close();
    }

private:
    QPointer<GifLoadingWid> dialog_;
    bool ended_ = false;
};

}  // namespace

std::unique_ptr<HttpWait> MakeLoadingWait(QWidget* parent)
{
    return std::make_unique<LoadingWait>(parent);
}
