#pragma once

#include <QContextMenuEvent>
#include <QWebEngineView>
#include <functional>

namespace engine {
namespace internal {

// The view of a browser; its context menu is asked of the browser half.
class BridgeView : public QWebEngineView {
    Q_OBJECT
public:
    using MenuRequest = std::function<void(QContextMenuEvent*)>;
    explicit BridgeView(QWidget* parent = nullptr) : QWebEngineView(parent) {}
    void SetMenuRequest(MenuRequest request) { menu_request_ = std::move(request); }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        if (menu_request_)
            menu_request_(event);
        event->accept();
    }

private:
    MenuRequest menu_request_;
};

}  // namespace internal
}  // namespace engine
