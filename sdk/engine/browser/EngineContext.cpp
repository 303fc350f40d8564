/*
 * Runs the one engine of the host process. Initialize builds the context, starts the UI and file
 * task threads and publishes the context in a global slot. It then starts the render child on the
 * UI thread and waits for the result; Shutdown undoes these steps. The static entry points find
 * the engine through Current, so calls made outside a running engine return false or do nothing.
 * Frames from the render process are handled on the UI thread by HandleFrame, which routes each
 * one to the browser it names and calls that client's handlers. A generation number keeps a stale
 * loss notice from tearing down a newer connection.
 */
#include "EngineContext.h"

#include <unistd.h>

#include <future>

#include "FrameImpl.h"
#include "LogSink.h"
#include "engine/CefBrowserProcessHandler.h"
#include "engine/CefCommandLine.h"
#include "engine/CefContextMenuHandler.h"
#include "engine/CefDisplayHandler.h"
#include "engine/CefLifeSpanHandler.h"
#include "engine/CefLoadHandler.h"
#include "engine/CefLogging.h"
#include "engine/CefMenuModel.h"
#include "engine/CefPathUtil.h"
#include "engine/CefProcessMessage.h"
#include "engine/CefRenderHandler.h"

namespace engine {
namespace internal {

namespace {
// Guards only the slot pointer, not the context it points to.
std::mutex g_mutex;
// Never destroyed: an engine that the host did not shut down lives until the
// process ends, and nothing of it runs during static destruction.
std::shared_ptr<EngineContext>& Slot()
{
    static auto* slot = new std::shared_ptr<EngineContext>();
    return *slot;
}

constexpr int kDefaultWindowWidth = 800;
constexpr int kDefaultWindowHeight = 600;
}  // namespace

// The caller gets its own shared pointer, so the context stays alive for it even if Shutdown
// empties the slot meanwhile.
std::shared_ptr<EngineContext> EngineContext::Current()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return Slot();
}

bool EngineContext::Initialize(const CefMainArgs& args, const CefSettings& settings, CefRefPtr<CefApp> app)
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // A second Initialize while an engine runs is refused.
        if (Slot()) {
            LOG(ERROR) << "CefInitialize called while the engine runs";
            return false;
        }
    }
    CefString module_dir;
    CefGetPath(PK_DIR_MODULE, module_dir);
    std::string log_file = settings.log_file.utf8();
    // An empty log_file setting means debug.log in the module directory.
    if (log_file.empty())
        log_file = module_dir.utf8() + "/debug.log";
    if (!LogSink::Open(log_file, settings.log_severity)) {
        LOG(WARNING) << "Cannot open the log file " << log_file << "; logging to standard error";
        // Cleared, so the child is handed an empty log path.
        log_file.clear();
    }

    std::shared_ptr<EngineContext> ctx(new EngineContext());
    ctx->app_ = app;
    ctx->windowless_enabled_ = settings.windowless_rendering_enabled != 0;
    // An empty subprocess path falls back to a fixed program name in the module directory.
    ctx->program_ = settings.browser_subprocess_path.empty() ? module_dir.utf8() + "/SlatrixRender"
                                                             : settings.browser_subprocess_path.utf8();

    // The command-line hook: what it appends is meant for the browser engine,
    // which lives in the render process.
    CefRefPtr<CefCommandLine> command_line = CefCommandLine::CreateCommandLine();
    command_line->InitFromArgv(args.argc, args.argv);
    // Argv is captured before and after the hook so that what the hook appended can be told apart.
    std::vector<CefString> before;
    command_line->GetArgv(before);
    if (app)
        app->OnBeforeCommandLineProcessing(CefString(), command_line);
    std::vector<CefString> after;
    command_line->GetArgv(after);

    auto& a = ctx->child_args_;
    a.push_back("--type=renderer");
    a.push_back("--engine-ipc-fd=3");
    a.push_back("--engine-log-file=" + log_file);
    a.push_back("--engine-log-severity=" + std::to_string(LogSink::LevelForSeverity(settings.log_severity)));
    a.push_back("--engine-cache-path=" + settings.cache_path.utf8());
    a.push_back("--engine-user-data-path=" + settings.user_data_path.utf8());
    a.push_back("--engine-args-end");
    // Only entries past the old count are passed, after the end marker. For example, 3 arguments
    // before the hook and 5 after pass the last two. The comparison is by count alone.
    for (size_t i = before.size(); i < after.size(); ++i)
        a.push_back(after[i].utf8());

    // Threads start before the slot is published, so tasks posted once Current finds the context
    // have a running thread.
    ctx->ui_thread_.Start();
    ctx->file_thread_.Start();
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        Slot() = ctx;
    }
    // The child is started on the UI thread, which lives as long as the engine:
    // its death signal follows that thread.
    std::promise<bool> started;
    std::future<bool> result = started.get_future();
    // Capturing the promise by reference holds because result.get() below blocks until it is set;
    // the task finds the context through Current.
    ctx->ui_thread_.Post([&started]() {
        std::shared_ptr<EngineContext> self = Current();
        started.set_value(self && self->EnsureConnection() != nullptr);
    });
    if (!result.get()) {
        // Threads stop and the slot is emptied, so a later Initialize can try again.
        ctx->ui_thread_.Stop();
        ctx->file_thread_.Stop();
        std::lock_guard<std::mutex> lock(g_mutex);
        Slot().reset();
        return false;
    }
    if (app) {
        CefRefPtr<CefBrowserProcessHandler> handler = app->GetBrowserProcessHandler();
        if (handler)
            ctx->ui_thread_.Post([handler]() { handler->OnContextInitialized(); });
    }
    return true;
}

void EngineContext::Shutdown()
{
    std::shared_ptr<EngineContext> ctx = Current();
    if (!ctx)
        return;
    // Shutdown waits for a UI-thread task, so on an engine thread it would wait on itself; it logs
    // and returns instead.
    if (ctx->ui_thread_.IsCurrent() || ctx->file_thread_.IsCurrent()) {
        LOG(ERROR) << "CefShutdown called on an engine thread";
        return;
    }
    std::promise<std::shared_ptr<RenderConnection>> closed;
    std::future<std::shared_ptr<RenderConnection>> connection = closed.get_future();
    // On the UI thread, every browser gets OnBeforeClose and the fd watch is removed. The
    // connection is then moved out, so the UI thread no longer holds it.
    if (!ctx->ui_thread_.Post([&closed, ctx]() {
            ctx->CloseAllBrowsers();
            ctx->ui_thread_.Unwatch();
            std::shared_ptr<RenderConnection> c = std::move(ctx->connection_);
            closed.set_value(std::move(c));
        })) {
        // When the post fails, the future still gets a value, so get() below does not block.
        closed.set_value(nullptr);
    }
    std::shared_ptr<RenderConnection> c = connection.get();
    // The connection is closed on this thread, after the UI thread has let go of it.
    if (c)
        c->Close();
    ctx->ui_thread_.Stop();
    ctx->file_thread_.Stop();
    // This reference is dropped only after both threads have stopped.
    c.reset();
    ctx->app_ = nullptr;
    ctx->render_pid_.store(0);
    std::lock_guard<std::mutex> lock(g_mutex);
    // Emptied last; from here on Current gives null and the static entry points fail.
    Slot().reset();
}

// Only the UI and file threads exist; any other id gives false.
bool EngineContext::Post(CefThreadId thread, std::function<void()> task, int64_t delay_ms)
{
    std::shared_ptr<EngineContext> ctx = Current();
    if (!ctx)
        return false;
    switch (thread) {
    case TID_UI:
        return ctx->ui_thread_.Post(std::move(task), delay_ms);
    case TID_FILE:
        return ctx->file_thread_.Post(std::move(task), delay_ms);
    default:
        return false;
    }
}

bool EngineContext::CurrentlyOn(CefThreadId thread)
{
    std::shared_ptr<EngineContext> ctx = Current();
    if (!ctx)
        return false;
    switch (thread) {
    case TID_UI:
        return ctx->ui_thread_.IsCurrent();
    case TID_FILE:
        return ctx->file_thread_.IsCurrent();
    default:
        return false;
    }
}

int EngineContext::RenderProcessId()
{
    std::shared_ptr<EngineContext> ctx = Current();
    return ctx ? ctx->render_pid_.load() : 0;
}

std::shared_ptr<RenderConnection> EngineContext::EnsureConnection()
{
    // A live connection is reused; a new render process starts only when none is held.
    if (connection_)
        return connection_;
    // Each start gets a new generation, carried by its loss callback.
    const uint64_t generation = ++generation_;
    // Frames are handled on this thread as they are read: no hand-over.
    auto on_frames = [this](const std::vector<RenderConnection::Frame>& frames) {
        for (const auto& f : frames)
            HandleFrame(f.type, f.payload, f.size);
    };
    // The loss is only posted. On the UI thread it is checked against the generation then current,
    // so a loss of generation 1 while generation 2 runs is ignored.
    auto on_lost = [generation]() {
        EngineContext::Post(
            TID_UI,
            [generation]() {
                if (std::shared_ptr<EngineContext> ctx = Current())
                    ctx->HandleLost(generation);
            },
            0);
    };
    // A browser may send after the engine shut down: the wake-up finds the
    // running engine, if any, rather than keeping this one.
    auto wake = []() {
        if (std::shared_ptr<EngineContext> ctx = Current())
            ctx->ui_thread_.Wake();
    };
    std::unique_ptr<RenderConnection> c = RenderConnection::Start(program_, child_args_, on_frames, on_lost, wake);
    if (!c)
        return nullptr;
    // Kept for RenderProcessId.
    render_pid_.store(c->pid());
    connection_ = std::shared_ptr<RenderConnection>(std::move(c));
    RenderConnection* watched = connection_.get();
    // The UI thread polls the connection's fd and asks for write readiness only while WantsWrite
    // is true. Once the connection reports itself lost, the watch is removed.
    ui_thread_.Watch(
        watched->fd(), [watched]() { return watched->WantsWrite(); },
        [this, watched](short revents) {
            watched->OnReady(revents);
            if (watched->Lost())
                ui_thread_.Unwatch();
        });
    return connection_;
}

bool EngineContext::CreateBrowser(const CefWindowInfo& info, CefRefPtr<CefClient> client, const std::string& url)
{
    std::shared_ptr<EngineContext> ctx = Current();
    if (!ctx || !client)
        return false;
    // Windowless browsers need windowless rendering enabled in the settings given to Initialize.
    if (info.windowless_rendering_enabled && !ctx->windowless_enabled_) {
        LOG(ERROR) << "Windowless browser asked for, but windowless rendering is not enabled";
        return false;
    }
    std::shared_ptr<RenderConnection> connection = ctx->EnsureConnection();
    if (!connection) {
        LOG(ERROR) << "No render process for a new browser";
        return false;
    }
    // Ids start at 1 and only increase within this context.
    const int id = ctx->next_id_++;
    CefRefPtr<BrowserImpl> browser(
        new BrowserImpl(id, client, info.windowless_rendering_enabled, false, url, connection));
    // Registered before the create frame is sent, so the reply naming this id finds it.
    ctx->browsers_[id] = browser;
    // Sizes of zero or less take the defaults; for example, width 0 and height 480 give 800 by
    // 480.
    CefRect rect(info.x, info.y, info.width > 0 ? info.width : kDefaultWindowWidth,
                 info.height > 0 ? info.height : kDefaultWindowHeight);
    if (info.windowless_rendering_enabled) {
        // Windowless: the window info's geometry is replaced by a fixed rect, which the render
        // handler may overwrite.
        rect = CefRect(0, 0, 640, 360);
        if (CefRefPtr<CefRenderHandler> handler = client->GetRenderHandler())
            handler->GetViewRect(browser.get(), rect);
    }
    WireWriter w(Wire::kCreateBrowser);
    w.I32(id);
    w.U8(info.windowless_rendering_enabled ? 1 : 0);
    w.Str(url);
    w.I32(rect.x);
    w.I32(rect.y);
    w.I32(rect.width);
    w.I32(rect.height);
    w.U8(info.visible ? 1 : 0);
    // The send result is not checked; true means the browser was registered.
    browser->SendFrame(w.Finish());
    return true;
}

CefRefPtr<BrowserImpl> EngineContext::Find(int id) const
{
    auto it = browsers_.find(id);
    return it == browsers_.end() ? nullptr : it->second;
}

void EngineContext::OnBrowserGone(int id)
{
    std::shared_ptr<EngineContext> ctx = Current();
    if (!ctx)
        return;
    CefRefPtr<BrowserImpl> browser = ctx->Find(id);
    if (!browser)
        return;
    // The registry entry and any pending menus go first. A repeated notice for the same id then
    // finds nothing, so OnBeforeClose runs at most once per registration.
    ctx->browsers_.erase(id);
    for (auto it = ctx->menus_.begin(); it != ctx->menus_.end();) {
        // erase returns the next iterator, which keeps the loop valid while it removes entries.
        it = it->first.first == id ? ctx->menus_.erase(it) : std::next(it);
    }
    CefRefPtr<CefClient> client = browser->MarkClosed();
    // No client means the browser was already marked closed elsewhere, so the handler is not
    // called again.
    if (!client)
        return;
    if (CefRefPtr<CefLifeSpanHandler> handler = client->GetLifeSpanHandler())
        handler->OnBeforeClose(browser.get());
}

void EngineContext::CloseAllBrowsers()
{
    // Ids are copied first because OnBrowserGone erases from browsers_, which would break
    // iteration over it.
    std::vector<int> ids;
    for (const auto& b : browsers_)
        ids.push_back(b.first);
    for (int id : ids)
        OnBrowserGone(id);
}

void EngineContext::HandleLost(uint64_t generation)
{
    // Stale generations are ignored, as is a loss when no connection is held.
    if (generation != generation_ || !connection_)
        return;
    ui_thread_.Unwatch();
    // With connection_ now null, the next CreateBrowser starts a new render process.
    std::shared_ptr<RenderConnection> lost = std::move(connection_);
    render_pid_.store(0);
    std::vector<int> ids;
    for (const auto& b : browsers_) {
        // Only browsers on the lost connection are closed.
        if (b.second->Connection() == lost)
            ids.push_back(b.first);
    }
    for (int id : ids)
        OnBrowserGone(id);
}

void EngineContext::HandleFrame(Wire type, const char* data, size_t size)
{
    WireReader r(data, size);
    // Every frame type starts with a browser id. A failed read leaves r.ok() false, and each case
    // checks it before acting.
    const int id = r.I32();
    switch (type) {
    // Create, popup and close frames are handled before the lookup below; every later type needs a
    // registered browser that still has a client.
    case Wire::kBrowserCreated: {
        const uint64_t window = r.U64();
        CefRefPtr<BrowserImpl> browser = Find(id);
        if (!r.ok() || !browser)
            return;
        browser->SetWindow(static_cast<CefWindowHandle>(window));
        CefRefPtr<CefClient> client = browser->GetClient();
        if (!client)
            return;
        if (CefRefPtr<CefLifeSpanHandler> h = client->GetLifeSpanHandler())
            h->OnAfterCreated(browser.get());
        return;
    }
    // A popup opened by the render process is adopted with its opener's client and connection.
    case Wire::kPopupCreated: {
        const int popup_id = r.I32();
        const bool windowless = r.U8() != 0;
        const uint64_t window = r.U64();
        const std::string url = r.Str();
        if (!r.ok())
            return;
        CefRefPtr<BrowserImpl> opener = Find(id);
        CefRefPtr<CefClient> client = opener ? opener->GetClient() : nullptr;
        // An unknown or closed opener, or a popup id already in use, gets a close request back
        // rather than a browser.
        if (!client || browsers_.count(popup_id)) {
            WireWriter w(Wire::kCloseBrowser);
            w.I32(popup_id);
            if (connection_)
                connection_->Send(w.Finish());
            return;
        }
        // The opener is non-null here, since a client was found through it.
        CefRefPtr<BrowserImpl> popup(new BrowserImpl(popup_id, client, windowless, true, url, opener->Connection()));
        popup->SetWindow(static_cast<CefWindowHandle>(window));
        browsers_[popup_id] = popup;
        if (CefRefPtr<CefLifeSpanHandler> h = client->GetLifeSpanHandler())
            h->OnAfterCreated(popup.get());
        return;
    }
    case Wire::kBrowserClosed:
        OnBrowserGone(id);
        return;
    default:
        break;
    }

    CefRefPtr<BrowserImpl> browser = Find(id);
    if (!browser)
        return;
    CefRefPtr<CefClient> client = browser->GetClient();
    if (!client)
        return;
    switch (type) {
    case Wire::kLoadEnd: {
        const bool main = r.U8() != 0;
        const std::string url = r.Str();
        const int status = r.I32();
        if (!r.ok())
            return;
        // Only main-frame loads update the browser's URL.
        if (main)
            browser->SetUrl(url);
        if (CefRefPtr<CefLoadHandler> h = client->GetLoadHandler())
            h->OnLoadEnd(browser.get(), new FrameImpl(browser, main, url), status);
        return;
    }
    case Wire::kLoadError: {
        const bool main = r.U8() != 0;
        const int code = r.I32();
        const std::string text = r.Str();
        const std::string url = r.Str();
        if (!r.ok())
            return;
        if (CefRefPtr<CefLoadHandler> h = client->GetLoadHandler())
            h->OnLoadError(browser.get(), new FrameImpl(browser, main, url), static_cast<cef_errorcode_t>(code),
                           CefString(text), CefString(url));
        return;
    }
    case Wire::kAddressChange: {
        const std::string url = r.Str();
        if (!r.ok())
            return;
        browser->SetUrl(url);
        if (CefRefPtr<CefDisplayHandler> h = client->GetDisplayHandler())
            h->OnAddressChange(browser.get(), browser->GetMainFrame(), CefString(url));
        return;
    }
    case Wire::kTitleChange: {
        const std::string title = r.Str();
        if (!r.ok())
            return;
        if (CefRefPtr<CefDisplayHandler> h = client->GetDisplayHandler())
            h->OnTitleChange(browser.get(), CefString(title));
        return;
    }
    case Wire::kProcessMessage: {
        // Name and tag are read before any check; a failed read or a bad argument list drops the
        // whole message.
        CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(CefString(r.Str()));
        message->SetScriptTag(r.U32());
        if (!r.ok() || !r.List(message->GetArgumentList())) {
            LOG(ERROR) << "Malformed process message from the render process";
            return;
        }
        client->OnProcessMessageReceived(browser.get(), PID_RENDERER, message);
        return;
    }
    case Wire::kContextMenuRequest: {
        const int request = r.I32();
        const int x = r.I32();
        const int y = r.I32();
        const int flags = r.I32();
        const std::string link = r.Str();
        const std::string selection = r.Str();
        // The item count is followed by that many (command, label) pairs; a separator id becomes a
        // separator.
        const uint32_t n = r.U32();
        CefRefPtr<CefMenuModel> model = CefMenuModel::Create();
        // The loop ends early once a read fails, and the frame is then dropped below.
        for (uint32_t i = 0; i < n && r.ok(); ++i) {
            const int command = r.I32();
            const std::string label = r.Str();
            if (command == CefMenuModel::kSeparatorId)
                model->AddSeparator();
            else
                model->AddItem(command, CefString(label));
        }
        if (!r.ok())
            return;
        CefRefPtr<CefContextMenuParams> params(
            new CefContextMenuParams(x, y, flags, CefString(link), CefString(selection)));
        // The handler may change the model; the menu sent back is the model after the handler ran.
        if (CefRefPtr<CefContextMenuHandler> h = client->GetContextMenuHandler())
            h->OnBeforeContextMenu(browser.get(), browser->GetMainFrame(), params, model);
        // Any earlier pending menu of this browser is dropped, so each browser keeps at most one,
        // keyed by (browser id, request).
        for (auto it = menus_.begin(); it != menus_.end();) {
            it = it->first.first == id ? menus_.erase(it) : std::next(it);
        }
        menus_[{id, request}] = MenuRequest{params};
        WireWriter w(Wire::kContextMenuShow);
        w.I32(id);
        w.I32(request);
        w.U32(static_cast<uint32_t>(model->GetCount()));
        for (size_t i = 0; i < model->GetCount(); ++i) {
            w.I32(model->GetCommandIdAt(i));
            w.Str(model->GetLabelAt(i).utf8());
        }
        browser->SendFrame(w.Finish());
        return;
    }
    case Wire::kContextMenuCommand: {
        const int request = r.I32();
        const int command = r.I32();
        if (!r.ok())
            return;
        auto it = menus_.find({id, request});
        // A command for an unknown request still reaches the handler, with empty params.
        CefRefPtr<CefContextMenuParams> params =
            it != menus_.end()
                ? it->second.params
                : CefRefPtr<CefContextMenuParams>(new CefContextMenuParams(0, 0, 0, CefString(), CefString()));
        bool handled = false;
        if (CefRefPtr<CefContextMenuHandler> h = client->GetContextMenuHandler())
            handled = h->OnContextMenuCommand(browser.get(), browser->GetMainFrame(), params, command, EVENTFLAG_NONE);
        // When no handler claims the command, the render process is asked to run its default.
        if (!handled) {
            WireWriter w(Wire::kContextMenuDefault);
            w.I32(id);
            w.I32(command);
            browser->SendFrame(w.Finish());
        }
        return;
    }
    case Wire::kPaint: {
        const int width = r.I32();
        const int height = r.I32();
        size_t size = 0;
        const char* pixels = r.Bytes(size);
        // The pixel data must be exactly width × height × 4 bytes, so 100 by 50 needs 20000. Any
        // other size, or a dimension of zero or less, drops the frame.
        if (!r.ok() || width <= 0 || height <= 0 || size != static_cast<size_t>(width) * height * 4)
            return;
        if (CefRefPtr<CefRenderHandler> h = client->GetRenderHandler()) {
            // The whole view is reported as dirty.
            CefRenderHandler::RectList dirty{CefRect(0, 0, width, height)};
            h->OnPaint(browser.get(), PET_VIEW, dirty, pixels, width, height);
        }
        return;
    }
    default:
        // Unknown types are logged and otherwise ignored.
        LOG(WARNING) << "Unknown frame type " << static_cast<int>(type) << " from the render process";
    }
}

}  // namespace internal
}  // namespace engine
