#pragma once

#include <QWebEnginePage>
#include <functional>

namespace engine {
namespace internal {

// The page of a browser: hands page-opened windows to its owner and keeps the
// page's console out of the logs (board pages may print credentials).
class BridgePage : public QWebEnginePage {
    Q_OBJECT
public:
    using PopupFactory = std::function<QWebEnginePage*()>;
    BridgePage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}
    void SetPopupFactory(PopupFactory factory) { popup_factory_ = std::move(factory); }

protected:
    QWebEnginePage* createWindow(WebWindowType) override { return popup_factory_ ? popup_factory_() : nullptr; }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}

private:
    PopupFactory popup_factory_;
};

}  // namespace internal
}  // namespace engine
