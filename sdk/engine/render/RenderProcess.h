#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <map>
#include <set>
#include <string>

#include "Wire.h"
#include "engine/CefRenderProcessHandler.h"

class QWebEngineProfile;

namespace engine {
namespace internal {

class RenderBrowser;

// The render process's side of the socket: reads the browser half's frames,
// keeps the browsers and sends their events back. Render thread only.
class RenderProcess : public QObject {
    Q_OBJECT
public:
    struct Settings {
        std::string cache_path;
        std::string user_data_path;
    };
    RenderProcess(int fd, const Settings& settings, CefRefPtr<CefRenderProcessHandler> handler);
    ~RenderProcess() override;

    // Sends one finished frame (blocking while the socket is full).
    void Send(const std::string& frame);
    // A browser for a window the page opened; announced to the browser half.
    RenderBrowser* CreatePopup(RenderBrowser* opener);
    // Ends a browser: OnBrowserDestroyed, and the browser half is told.
    void CloseBrowser(int id, bool tell_browser_half);

signals:
    // The browser half closed the socket.
    void disconnected();

private:
    void OnReadable();
    void Handle(Wire type, const char* payload, size_t size);
    void Disconnect();

    const int fd_;
    QSocketNotifier notifier_;
    FrameBuffer buffer_;
    QWebEngineProfile* profile_;
    CefRefPtr<CefRenderProcessHandler> handler_;
    std::map<int, RenderBrowser*> browsers_;
    std::set<int> dirty_;
    int next_popup_id_ = 1 << 30;
    bool connected_ = true;
};

}  // namespace internal
}  // namespace engine
