#pragma once

#include <QImage>
#include <QList>
#include <QJsonArray>
#include <QMap>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "RenderBrowserImpl.h"
#include "V8ContextImpl.h"
#include "engine/CefRenderProcessHandler.h"

class QWebChannel;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;
class QContextMenuEvent;

namespace engine {
namespace internal {

class BridgePage;
class BridgeView;
class PageBridge;
class RenderProcess;
class ScriptQueue;

// One browser's page in the render process: its Qt WebEngine page and view,
// the bridge to the page's script contexts, the queue of scripts to run, and
// for a windowless browser the frames it sends. Render thread only.
class RenderBrowser : public QObject {
    Q_OBJECT
public:
    struct Options {
        int id = 0;
        bool windowless = false;
        bool popup = false;
        bool visible = false;  // windowed: a normal visible window at once
        int x = 0, y = 0, width = 800, height = 600;
    };
    RenderBrowser(RenderProcess* host, const Options& options, QWebEngineProfile* profile,
                  CefRefPtr<CefRenderProcessHandler> handler);
    ~RenderBrowser() override;

    int id() const { return options_.id; }
    bool windowless() const { return options_.windowless; }
    CefRefPtr<RenderBrowserImpl> cef() const { return cef_; }
    QWebEnginePage* page() const;
    // The X11 id of the window the page renders in; 0 when windowless.
    unsigned long WindowId() const;

    void Load(const std::string& url);
    // Queues a script named url; FlushScripts sends the queued scripts, which run
    // in order. Calls the page makes while the script runs carry its tag.
    void QueueScript(std::string code, std::string url, uint32_t tag);
    void FlushScripts();
    void ResizeView(int width, int height);
    void ShowDevTools();
    void ShowContextMenu(int request, const std::vector<std::pair<int, std::string>>& items);
    void RunDefaultCommand(int command);
    void SendProcessMessage(CefRefPtr<CefProcessMessage> message);
    // The page's contexts are gone (the browser closes).
    void ReleaseContexts();

private:
    void OnContextCreated(const QString& info);
    void OnCall(const QString& message);
    void OnLoadFinished(bool ok);
    void OnMenuRequested(QContextMenuEvent* event);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void WatchScene();
    void CaptureFrame();
    std::string ReportedUrl(const QUrl& url) const;

    RenderProcess* host_;
    const Options options_;
    QWebEngineProfile* profile_;
    CefRefPtr<CefRenderProcessHandler> handler_;
    CefRefPtr<RenderBrowserImpl> cef_;
    BridgePage* page_ = nullptr;
    BridgeView* view_ = nullptr;
    QWebChannel* channel_ = nullptr;
    PageBridge* bridge_ = nullptr;
    QPointer<QWebEngineView> devtools_;

    struct Context {
        CefRefPtr<V8ContextImpl> context;
        std::string top_token;
    };
    std::map<std::string, Context> contexts_;

    std::string requested_url_;
    ScriptQueue* scripts_ = nullptr;

    QTimer capture_timer_;
    QTimer fallback_timer_;
    QList<QPointer<QWidget>> watched_;
    bool grabbing_ = false;
    QImage last_frame_;
    int view_width_ = 0;
    int view_height_ = 0;

    int next_menu_request_ = 1;
    // The tag of the script that was running when the page made the call now in
    // progress (0 outside calls and for calls made outside tagged scripts).
    uint32_t call_script_tag_ = 0;
    QMap<int, QPoint> menu_positions_;
};

}  // namespace internal
}  // namespace engine
