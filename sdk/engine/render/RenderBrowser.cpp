/*
 * Drives one Qt WebEngine page inside the render process and reports its events to the browser
 * half as Wire messages through the host RenderProcess. The constructor wires the page, a web
 * channel carrying the PageBridge object, the bridge script injected into every frame, the popup
 * factory, the ScriptQueue and the view. A windowless browser renders into a widget that is never
 * shown on screen, and its frames are grabbed and sent as pixels. The bridge script's context
 * announcements and native calls arrive through PageBridge in OnContextCreated and OnCall, which
 * keep the contexts_ map keyed by token and run the handler's V8 handlers. Context menus go out as
 * a request, come back through ShowContextMenu, and the chosen command is sent out again. The
 * destructor releases contexts before deleting the view, then the page.
 */
#include "RenderBrowser.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QRegularExpression>
#include <QWebChannel>
#include <QWebEngineContextMenuData>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <cstring>

#include "BridgePage.h"
#include "BridgeScript.h"
#include "BridgeView.h"
#include "PageBridge.h"
#include "RenderProcess.h"
#include "ScriptQueue.h"
#include "V8ValueImpl.h"
#include "Wire.h"
#include "engine/CefLogging.h"
#include "engine/CefTypes.h"

namespace engine {
namespace internal {

namespace {
// A windowed browser's window stays off screen until its embedder takes it.
constexpr int kHiddenPosition = -30000;
// Delay between a paint of the page's widget and the grab it triggers, so a burst of paints gives
// one capture.
constexpr int kCaptureIntervalMs = 16;
// Period of the capture that runs whether or not a paint was seen.
constexpr int kFallbackCaptureMs = 1000;

// Maps the error name shown on the engine's error page to its code. A name missing from the table
// is still reported, but with ERR_FAILED.
struct NetError {
    const char* name;
    int code;
};
const NetError kNetErrors[] = {
    {"ERR_FAILED", ERR_FAILED},
    {"ERR_ABORTED", ERR_ABORTED},
    {"ERR_INVALID_ARGUMENT", ERR_INVALID_ARGUMENT},
    {"ERR_FILE_NOT_FOUND", ERR_FILE_NOT_FOUND},
    {"ERR_TIMED_OUT", ERR_TIMED_OUT},
    {"ERR_ACCESS_DENIED", ERR_ACCESS_DENIED},
    {"ERR_CONNECTION_CLOSED", ERR_CONNECTION_CLOSED},
    {"ERR_CONNECTION_RESET", ERR_CONNECTION_RESET},
    {"ERR_CONNECTION_REFUSED", ERR_CONNECTION_REFUSED},
    {"ERR_CONNECTION_ABORTED", ERR_CONNECTION_ABORTED},
    {"ERR_CONNECTION_FAILED", ERR_CONNECTION_FAILED},
    {"ERR_NAME_NOT_RESOLVED", ERR_NAME_NOT_RESOLVED},
    {"ERR_INTERNET_DISCONNECTED", ERR_INTERNET_DISCONNECTED},
    {"ERR_SSL_PROTOCOL_ERROR", ERR_SSL_PROTOCOL_ERROR},
    {"ERR_ADDRESS_INVALID", ERR_ADDRESS_INVALID},
    {"ERR_ADDRESS_UNREACHABLE", ERR_ADDRESS_UNREACHABLE},
    {"ERR_CONNECTION_TIMED_OUT", ERR_CONNECTION_TIMED_OUT},
    {"ERR_CERT_COMMON_NAME_INVALID", ERR_CERT_COMMON_NAME_INVALID},
    {"ERR_CERT_DATE_INVALID", ERR_CERT_DATE_INVALID},
    {"ERR_CERT_AUTHORITY_INVALID", ERR_CERT_AUTHORITY_INVALID},
    {"ERR_INVALID_URL", ERR_INVALID_URL},
    {"ERR_DISALLOWED_URL_SCHEME", ERR_DISALLOWED_URL_SCHEME},
    {"ERR_UNKNOWN_URL_SCHEME", ERR_UNKNOWN_URL_SCHEME},
    {"ERR_TOO_MANY_REDIRECTS", ERR_TOO_MANY_REDIRECTS},
    {"ERR_UNSAFE_PORT", ERR_UNSAFE_PORT},
    {"ERR_INVALID_RESPONSE", ERR_INVALID_RESPONSE},
    {"ERR_EMPTY_RESPONSE", ERR_EMPTY_RESPONSE},
};

// QString::toStdString yields UTF-8, the encoding every Wire string here is sent in.
std::string Utf8(const QString& s)
{
    return s.toStdString();
}
}  // namespace

RenderBrowser::RenderBrowser(RenderProcess* host, const Options& options, QWebEngineProfile* profile,
                             CefRefPtr<CefRenderProcessHandler> handler)
    : host_(host),
      options_(options),
      profile_(profile),
      handler_(handler)
{
    // The CEF-facing browser object that is handed to the render process handler's callbacks.
    cef_ = new RenderBrowserImpl(options.id, options.popup, this);
    page_ = new BridgePage(profile, this);
    page_->setBackgroundColor(Qt::white);
    channel_ = new QWebChannel(this);
    // Every callback below holds this guarded pointer, so a bridge, popup or menu event that
    // arrives after the browser is deleted does nothing.
    QPointer<RenderBrowser> self(this);
    bridge_ = new PageBridge(
        [self](const QString& info) {
            if (self)
                self->OnContextCreated(info);
        },
        [self](const QString& message) {
            if (self)
                self->OnCall(message);
        },
        this);
    // The name must match the object the bridge script looks up, and the channel lives in the main
    // world, the same world the script runs in.
    channel_->registerObject(QStringLiteral("engineBridge"), bridge_);
    page_->setWebChannel(channel_, QWebEngineScript::MainWorld);

    QWebEngineScript script;
    script.setName(QStringLiteral("engine-bridge"));
    // Injected at document creation into the main world of every frame, subframes included, so the
    // native functions exist before the page's own scripts run.
    script.setSourceCode(BridgeScriptSource(NativeFunctionNames()));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    page_->scripts().insert(script);

    // The host makes a new RenderBrowser for the popup; returning nullptr refuses it.
    page_->SetPopupFactory([self]() -> QWebEnginePage* {
        if (!self)
            return nullptr;
        RenderBrowser* popup = self->host_->CreatePopup(self);
        return popup ? popup->page() : nullptr;
    });
    connect(page_, &QWebEnginePage::loadFinished, this, &RenderBrowser::OnLoadFinished);
    // The URL is sent as text through ReportedUrl, so it matches the spelling the browser half
    // asked for.
    connect(page_, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) {
        WireWriter w(Wire::kAddressChange);
        w.I32(id());
        w.Str(ReportedUrl(url));
        host_->Send(w.Finish());
    });
    connect(page_, &QWebEnginePage::titleChanged, this, [this](const QString& title) {
        WireWriter w(Wire::kTitleChange);
        w.I32(id());
        w.Str(Utf8(title));
        host_->Send(w.Finish());
    });
    // The close runs on a later pass of the event loop, not inside this page's signal. The task
    // holds the host and the id, not this.
    connect(page_, &QWebEnginePage::windowCloseRequested, this, [this]() {
        const int browser_id = id();
        QTimer::singleShot(0, host_, [host = host_, browser_id]() { host->CloseBrowser(browser_id, true); });
    });
    // Scripts queued through QueueScript are held here and run on the page when flushed.
    scripts_ = new ScriptQueue(page_, this);
    // Batches sent to a document that went away never answer; the queue must not
    // wait for them.
    connect(page_, &QWebEnginePage::loadStarted, scripts_, &ScriptQueue::DocumentChanged);

    view_ = new BridgeView();
    view_->setPage(page_);
    view_->SetMenuRequest([self](QContextMenuEvent* event) {
        if (self)
            self->OnMenuRequested(event);
    });
    // A zero or negative size falls back to 800 by 600.
    view_width_ = options.width > 0 ? options.width : 800;
    view_height_ = options.height > 0 ? options.height : 600;
    // The widget is shown but never appears on screen, so the page still renders into it and can
    // be grabbed.
    if (options.windowless) {
        view_->setAttribute(Qt::WA_DontShowOnScreen);
        view_->resize(view_width_, view_height_);
        view_->show();
        // A frame is taken after the page's scene has drawn, at most one per
        // interval; a slow timer covers a scene that does not say so.
        capture_timer_.setSingleShot(true);
        capture_timer_.setInterval(kCaptureIntervalMs);
        connect(&capture_timer_, &QTimer::timeout, this, &RenderBrowser::CaptureFrame);
        fallback_timer_.setInterval(kFallbackCaptureMs);
        connect(&fallback_timer_, &QTimer::timeout, this, &RenderBrowser::CaptureFrame);
        // Keeps running until the destructor stops it.
        fallback_timer_.start();
        // First runs on the next pass of the event loop, then reschedules itself every 500 ms.
        QTimer::singleShot(0, this, &RenderBrowser::WatchScene);
    } else if (options.visible || options.popup) {
        view_->resize(view_width_, view_height_);
        view_->setAttribute(Qt::WA_NativeWindow);
        view_->show();
    } else {
        // Unmanaged and off screen: hidden until the host re-parents and places
        // it, without a window manager getting in the way of the re-parenting.
        view_->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
        view_->setAttribute(Qt::WA_NativeWindow);
        view_->setGeometry(kHiddenPosition, kHiddenPosition, view_width_, view_height_);
        view_->show();
    }
}

RenderBrowser::~RenderBrowser()
{
    // Timers stop first so no capture runs while the view is being torn down.
    capture_timer_.stop();
    fallback_timer_.stop();
    // Lets the handler hear OnContextReleased for every context while the browser object still
    // exists.
    ReleaseContexts();
    delete devtools_.data();
    // The view goes before its page, the page before the profile (its owner's).
    delete view_;
    view_ = nullptr;
    delete page_;
    page_ = nullptr;
}

QWebEnginePage* RenderBrowser::page() const
{
    return page_;
}

unsigned long RenderBrowser::WindowId() const
{
    // A windowless browser has no window for an embedder to take, so it reports 0.
    return options_.windowless || !view_ ? 0 : static_cast<unsigned long>(view_->winId());
}

void RenderBrowser::Load(const std::string& url)
{
    // Kept so ReportedUrl can give back this exact text later.
    requested_url_ = url;
    page_->load(QUrl(QString::fromStdString(url)));
}

std::string RenderBrowser::ReportedUrl(const QUrl& url) const
{
    // The browser half compares URLs as texts: give back its own text when it
    // names the same address.
    if (!requested_url_.empty() && QUrl(QString::fromStdString(requested_url_)) == url)
        return requested_url_;
    return Utf8(url.toString(QUrl::FullyEncoded));
}

void RenderBrowser::OnLoadFinished(bool ok)
{
    const QUrl url = page_->url();
    // A successful load is always reported with status 200.
    if (ok) {
        WireWriter w(Wire::kLoadEnd);
        w.I32(id());
        w.U8(1);
        w.Str(ReportedUrl(url));
        w.I32(200);
        host_->Send(w.Finish());
        return;
    }
    // The URL that was asked for is preferred over the current one, which may already be something
    // else.
    const std::string failed = ReportedUrl(page_->requestedUrl().isEmpty() ? url : page_->requestedUrl());
    QPointer<RenderBrowser> self(this);
    // Qt WebEngine's widget page reports no error code; the engine's error
    // page names it.
    page_->toPlainText([self, failed](const QString& text) {
        if (!self)
            return;
        // Only the first ERR_ name in the page counts. For example, ERR_NAME_NOT_RESOLVED gets its
        // table code, an unlisted ERR_XYZ keeps its name with ERR_FAILED, and a page with no such
        // name gives ERR_ABORTED.
        static const QRegularExpression re(QStringLiteral("\\b(ERR_[A-Z0-9_]+)\\b"));
        const QRegularExpressionMatch m = re.match(text);
        std::string name = "ERR_ABORTED";
        int code = ERR_ABORTED;
        if (m.hasMatch()) {
            name = Utf8(m.captured(1));
            code = ERR_FAILED;
            for (const NetError& e : kNetErrors) {
                if (name == e.name)
                    code = e.code;
            }
        }
        WireWriter w(Wire::kLoadError);
        w.I32(self->id());
        w.U8(1);
        w.I32(code);
        w.Str(name);
        w.Str(failed);
        self->host_->Send(w.Finish());
    });
}

void RenderBrowser::OnContextCreated(const QString& info)
{
    // Expects an array of a token, the main-frame flag, the URL, two flags passed to
    // V8ContextImpl, and for a subframe its top document's token. Anything shorter or not an array
    // is dropped.
    const QJsonArray a = QJsonDocument::fromJson(info.toUtf8()).array();
    if (a.size() < 5)
        return;
    const std::string token = Utf8(a.at(0).toString());
    const bool main = a.at(1).toBool();
    const std::string url = Utf8(a.at(2).toString());
    // A repeated announcement of a known token is ignored, so no second context is made for it.
    if (token.empty() || contexts_.count(token))
        return;
    std::string top_token;
    if (main) {
        top_token = token;
        // A new main document: every context of an older one is gone.
        for (auto it = contexts_.begin(); it != contexts_.end();) {
            // The new token is not in the map yet, so this removes every context except subframes
            // that were announced earlier under this token as their top. Each entry is erased
            // before it is invalidated and reported.
            if (it->second.top_token != token) {
                CefRefPtr<V8ContextImpl> old = it->second.context;
                it = contexts_.erase(it);
                old->Invalidate();
                if (handler_)
                    handler_->OnContextReleased(cef_.get(), old->GetFrame(), old.get());
            } else {
                ++it;
            }
        }
    } else if (a.size() > 5) {
        top_token = Utf8(a.at(5).toString());
    }
    CefRefPtr<CefFrame> frame(new RenderFrameImpl(cef_, main, url));
    CefRefPtr<V8ContextImpl> context(new V8ContextImpl(token, cef_.get(), frame, a.at(3).toBool(), a.at(4).toBool()));
    contexts_[token] = Context{context, top_token};
    if (handler_)
        handler_->OnContextCreated(cef_.get(), frame, context.get());
}

void RenderBrowser::OnCall(const QString& message)
{
    // Expects a token, a function name, argument snapshots, per-argument string forms, and an
    // optional script tag. An unknown token or a name with no handler drops the call silently.
    const QJsonArray a = QJsonDocument::fromJson(message.toUtf8()).array();
    if (a.size() < 4)
        return;
    auto it = contexts_.find(Utf8(a.at(0).toString()));
    if (it == contexts_.end())
        return;
    CefRefPtr<V8ContextImpl> context = it->second.context;
    const std::string name = Utf8(a.at(1).toString());
    CefRefPtr<CefV8Handler> handler = context->HandlerFor(name);
    if (!handler)
        return;
    const QJsonArray args = a.at(2).toArray();
    const QJsonObject strs = a.at(3).toObject();
    CefV8ValueList arguments;
    arguments.reserve(static_cast<size_t>(args.size()));
    for (int i = 0; i < args.size(); ++i) {
        CefRefPtr<V8ValueImpl> v = V8ValueImpl::FromSnapshot(args.at(i));
        // String forms are keyed by the argument index as text: "s" carries the text, "u" means
        // undefined, and any other kind means making the string threw.
        const QJsonArray s = strs.value(QString::number(i)).toArray();
        if (!s.isEmpty()) {
            const QString kind = s.at(0).toString();
            if (kind == QLatin1String("s"))
                v->SetStringified(V8ValueImpl::Stringified::kString, Utf8(s.at(1).toString()));
            else if (kind == QLatin1String("u"))
                v->SetStringified(V8ValueImpl::Stringified::kUndefined, std::string());
            else
                v->SetStringified(V8ValueImpl::Stringified::kThrew, std::string());
        }
        arguments.push_back(v.get());
    }
    CefRefPtr<CefV8Value> retval;
    CefString exception;
    const double tag = a.size() > 4 ? a.at(4).toDouble() : 0;
    // A tag from 1 to 4294967295 is kept, truncated to a whole number, so 2.5 becomes 2; anything
    // else becomes 0. It is set only while Execute runs, so SendProcessMessage called from inside
    // the handler picks it up.
    call_script_tag_ = tag >= 1 && tag <= 4294967295.0 ? static_cast<uint32_t>(tag) : 0;
    // The context is current only for the length of the handler's call.
    V8ContextImpl::SetCurrent(context.get());
    handler->Execute(CefString(name), context->GetGlobal(), arguments, retval, exception);
    V8ContextImpl::SetCurrent(nullptr);
    call_script_tag_ = 0;
}

void RenderBrowser::ReleaseContexts()
{
    std::map<std::string, Context> contexts;
    // contexts_ is emptied before any callback runs, so a callback that looks at the map finds no
    // contexts.
    contexts.swap(contexts_);
    for (auto& c : contexts) {
        c.second.context->Invalidate();
        if (handler_)
            handler_->OnContextReleased(cef_.get(), c.second.context->GetFrame(), c.second.context.get());
    }
}

void RenderBrowser::SendProcessMessage(CefRefPtr<CefProcessMessage> message)
{
    WireWriter w(Wire::kProcessMessage);
    w.I32(id());
    w.Str(message->GetName().utf8());
    // A message sent from inside a page call carries the tag of the script the
    // page was running when it made the call.
    w.U32(message->GetScriptTag() ? message->GetScriptTag() : call_script_tag_);
    w.List(*message->GetArgumentList());
    host_->Send(w.Finish());
}

void RenderBrowser::QueueScript(std::string code, std::string url, uint32_t tag)
{
    scripts_->Add(std::move(code), std::move(url), tag);
}

void RenderBrowser::FlushScripts()
{
    scripts_->Flush();
}

void RenderBrowser::ResizeView(int width, int height)
{
    // A zero or negative size is ignored and the previous size stays.
    if (width <= 0 || height <= 0)
        return;
    view_width_ = width;
    view_height_ = height;
    view_->resize(width, height);
}

void RenderBrowser::WatchScene()
{
    if (!view_)
        return;
    // The page's compositor repaints its widget when a new picture exists (the
    // widget is made when the page first renders, and again after a renderer
    // restart); a paint that our own grab causes is not a new picture.
    for (QWidget* child : view_->findChildren<QWidget*>()) {
        // watched_ keeps the filter from being installed twice on the same widget across polls.
        if (watched_.contains(child))
            continue;
        watched_.append(child);
        child->installEventFilter(this);
    }
    QTimer::singleShot(500, this, &RenderBrowser::WatchScene);
}

bool RenderBrowser::eventFilter(QObject* watched, QEvent* event)
{
    // Paints caused by our own grab are skipped, and a pending capture is not restarted, so the
    // first paint of a burst fixes when the grab happens.
    if (event->type() == QEvent::Paint && !grabbing_ && !capture_timer_.isActive())
        capture_timer_.start();
    return QObject::eventFilter(watched, event);
}

void RenderBrowser::CaptureFrame()
{
    // A view that is not visible is not grabbed.
    if (!view_ || !view_->isVisible())
        return;
    // grab() itself paints the widget; the flag keeps that paint from starting another capture.
    grabbing_ = true;
    QImage frame = view_->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    grabbing_ = false;
    if (frame.isNull())
        return;
    // A grab at a device pixel ratio above 1 comes back larger than the logical size, for example
    // 1600 by 1200 for 800 by 600, and is scaled back down.
    if (frame.width() != view_width_ || frame.height() != view_height_) {
        frame = frame.scaled(view_width_, view_height_).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    // An unchanged picture is not sent again.
    if (frame == last_frame_)
        return;
    last_frame_ = frame;
    WireWriter w(Wire::kPaint);
    w.I32(id());
    w.I32(frame.width());
    w.I32(frame.height());
    // ARGB32 words in memory on a little-endian machine are B, G, R, A bytes.
    const size_t row = static_cast<size_t>(frame.width()) * 4;
    std::string pixels;
    pixels.resize(row * static_cast<size_t>(frame.height()));
    for (int y = 0; y < frame.height(); ++y) {
        std::memcpy(&pixels[row * static_cast<size_t>(y)], frame.constScanLine(y), row);
    }
    w.Bytes(pixels.data(), pixels.size());
    host_->Send(w.Finish());
}

void RenderBrowser::ShowDevTools()
{
    // The DevTools view is made on the first call; later calls only resize, show and raise it.
    if (!devtools_) {
        QWebEngineView* view = new QWebEngineView();
        QWebEnginePage* page = new QWebEnginePage(profile_, view);
        view->setPage(page);
        view->setWindowTitle(QStringLiteral("DevTools"));
        view->setAttribute(Qt::WA_DeleteOnClose);
        page_->setDevToolsPage(page);
        devtools_ = view;
    }
    devtools_->resize(900, 600);
    devtools_->show();
    devtools_->raise();
}

void RenderBrowser::OnMenuRequested(QContextMenuEvent* event)
{
    const QWebEngineContextMenuData& data = page_->contextMenuData();
    // Every menu counts as a page menu; each fact in the context data adds a flag.
    int flags = CM_TYPEFLAG_PAGE;
    std::vector<std::pair<int, std::string>> items;
    if (data.isValid()) {
        if (data.linkUrl().isValid())
            flags |= CM_TYPEFLAG_LINK;
        if (data.mediaType() != QWebEngineContextMenuData::MediaTypeNone)
            flags |= CM_TYPEFLAG_MEDIA;
        if (!data.selectedText().isEmpty())
            flags |= CM_TYPEFLAG_SELECTION;
        if (data.isContentEditable())
            flags |= CM_TYPEFLAG_EDITABLE;
    }
    // The item list follows the most specific case: an editable field over a selection, and a
    // selection over a plain page. An id of -1 marks a separator.
    if (flags & CM_TYPEFLAG_EDITABLE) {
        items = {{MENU_ID_UNDO, "Undo"}, {MENU_ID_REDO, "Redo"},   {-1, ""}, {MENU_ID_CUT, "Cut"},
                 {MENU_ID_COPY, "Copy"}, {MENU_ID_PASTE, "Paste"}, {-1, ""}, {MENU_ID_SELECT_ALL, "Select All"}};
    } else if (flags & CM_TYPEFLAG_SELECTION) {
        items = {{MENU_ID_COPY, "Copy"}};
    } else {
        items = {{MENU_ID_BACK, "Back"},
                 {MENU_ID_FORWARD, "Forward"},
                 {MENU_ID_RELOAD, "Reload"},
                 {-1, ""},
                 {MENU_ID_VIEW_SOURCE, "View Source"}};
    }
    // Only the newest request's position is kept, so ShowContextMenu for an older request finds
    // nothing and does nothing.
    const int request = next_menu_request_++;
    menu_positions_.clear();
    menu_positions_[request] = event->globalPos();
    WireWriter w(Wire::kContextMenuRequest);
    w.I32(id());
    w.I32(request);
    // The point sent is relative to the view; the global point is kept here for placing the popup.
    w.I32(event->pos().x());
    w.I32(event->pos().y());
    w.I32(flags);
    w.Str(Utf8(data.isValid() ? data.linkUrl().toString() : QString()));
    w.Str(Utf8(data.isValid() ? data.selectedText() : QString()));
    w.U32(static_cast<uint32_t>(items.size()));
    for (const auto& item : items) {
        w.I32(item.first);
        w.Str(item.second);
    }
    host_->Send(w.Finish());
}

void RenderBrowser::ShowContextMenu(int request, const std::vector<std::pair<int, std::string>>& items)
{
    auto it = menu_positions_.find(request);
    // An unknown request, an empty list or a missing view shows nothing.
    if (it == menu_positions_.end() || items.empty() || !view_)
        return;
    const QPoint position = it.value();
    QMenu* menu = new QMenu(view_);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const auto& item : items) {
        if (item.first == -1) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromStdString(item.second));
        const int command = item.first;
        // The chosen command goes back with the request id; the menu itself runs no action.
        connect(action, &QAction::triggered, this, [this, request, command]() {
            WireWriter w(Wire::kContextMenuCommand);
            w.I32(id());
            w.I32(request);
            w.I32(command);
            host_->Send(w.Finish());
        });
    }
    menu->popup(position);
}

void RenderBrowser::RunDefaultCommand(int command)
{
    // Ids with no matching page action are ignored.
    switch (command) {
    case MENU_ID_BACK:
        page_->triggerAction(QWebEnginePage::Back);
        break;
    case MENU_ID_FORWARD:
        page_->triggerAction(QWebEnginePage::Forward);
        break;
    case MENU_ID_RELOAD:
        page_->triggerAction(QWebEnginePage::Reload);
        break;
    case MENU_ID_RELOAD_NOCACHE:
        page_->triggerAction(QWebEnginePage::ReloadAndBypassCache);
        break;
    case MENU_ID_STOPLOAD:
        page_->triggerAction(QWebEnginePage::Stop);
        break;
    case MENU_ID_UNDO:
        page_->triggerAction(QWebEnginePage::Undo);
        break;
    case MENU_ID_REDO:
        page_->triggerAction(QWebEnginePage::Redo);
        break;
    case MENU_ID_CUT:
        page_->triggerAction(QWebEnginePage::Cut);
        break;
    case MENU_ID_COPY:
        page_->triggerAction(QWebEnginePage::Copy);
        break;
    case MENU_ID_PASTE:
        page_->triggerAction(QWebEnginePage::Paste);
        break;
    case MENU_ID_SELECT_ALL:
        page_->triggerAction(QWebEnginePage::SelectAll);
        break;
    case MENU_ID_VIEW_SOURCE:
        page_->triggerAction(QWebEnginePage::ViewSource);
        break;
    default:
        break;
    }
}

}  // namespace internal
}  // namespace engine
