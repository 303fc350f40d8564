#pragma once

#include <QObject>
#include <QString>
#include <functional>

namespace engine {
namespace internal {

// The web channel object "engineBridge" of one page: the bridge script of
// every frame announces its context and sends its native calls here. Both are
// property writes, the web channel's one-way message: a method call would make
// the channel answer every call to the page.
class PageBridge : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString context READ Empty WRITE ContextCreated)
    Q_PROPERTY(QString call READ Empty WRITE Call)
public:
    using Sink = std::function<void(const QString&)>;
    PageBridge(Sink on_context, Sink on_call, QObject* parent)
        : QObject(parent),
          on_context_(std::move(on_context)),
          on_call_(std::move(on_call))
    {
    }

    QString Empty() const { return QString(); }
    void ContextCreated(const QString& info) { on_context_(info); }
    void Call(const QString& message) { on_call_(message); }

private:
    Sink on_context_;
    Sink on_call_;
};

}  // namespace internal
}  // namespace engine
