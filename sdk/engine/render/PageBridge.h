#pragma once

#include <QObject>
#include <QString>
#include <functional>

namespace engine {
namespace internal {

// The web channel object "engineBridge" of one page: the bridge script of
// every frame announces its context and sends its native calls here.
class PageBridge : public QObject {
  Q_OBJECT
 public:
  using Sink = std::function<void(const QString&)>;
  PageBridge(Sink on_context, Sink on_call, QObject* parent)
      : QObject(parent), on_context_(std::move(on_context)), on_call_(std::move(on_call)) {}

 public slots:
  void contextCreated(const QString& info) { on_context_(info); }
  void call(const QString& message) { on_call_(message); }

 private:
  Sink on_context_;
  Sink on_call_;
};

}  // namespace internal
}  // namespace engine
