/*
 * Draws placeholder video into the application's X windows. SetView records a window per key and
 * starts a single draw thread on first use, while SetActive, SetRotation and RemoveView only
 * change that table under mutex_. The thread opens its own display connection and, about every 66
 * ms, copies the active views. Outside the lock it fills each window with a colour derived from
 * the name, then draws a moving bar and the name. Windows found gone are marked broken and skipped
 * until SetView is called for that key again, and Stop joins the thread and forgets all views.
 */
#include "MevokeRenderer.h"

#include "MevokeLog.h"
#include "wire/ServiceLog.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <vector>

namespace mevoke {

namespace {

// 66 ms between passes gives roughly 15 frames per second.
constexpr int kFrameMs = 66;

// Set by the draw thread while its display is open, so OnXError can tell its connection from
// others.
std::atomic<Display*> g_ownDisplay{nullptr};
XErrorHandler g_previousHandler = nullptr;

// X errors on the renderer's own connection (a view's window destroyed by its owner)
// are logged and survived; errors of other connections go to the handler before ours.
int OnXError(Display* display, XErrorEvent* event)
{
    if (display == g_ownDisplay.load()) {
        Log().Write("X error %d (request %d) on window 0x%lx; view skipped", int(event->error_code),
                    int(event->request_code), static_cast<unsigned long>(event->resourceid));
        return 0;
    }
    return g_previousHandler != nullptr ? g_previousHandler(display, event) : 0;
}

void InstallErrorHandler()
{
    static std::once_flag once;
    // Installed once per process. The replaced handler is kept, so errors on other connections
    // still reach it.
    std::call_once(once, [] { g_previousHandler = XSetErrorHandler(&OnXError); });
}

}  // namespace

// Hashes the name bytewise with xor and multiply, so equal names always get equal colours. Each
// channel is 64 plus seven hash bits, which keeps it between 64 and 191.
std::uint32_t MevokeRenderer::ColourOf(const std::string& name)
{
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : name)
        hash = (hash ^ c) * 16777619u;
    // Mid-range channels: never black or white, so frames stand out from both.
    const std::uint32_t r = 64 + (hash & 0x7f);
    const std::uint32_t g = 64 + ((hash >> 8) & 0x7f);
    const std::uint32_t b = 64 + ((hash >> 16) & 0x7f);
    return (r << 16) | (g << 8) | b;
}

void MevokeRenderer::SetView(const std::string& key, VYNCView window, const std::string& name, bool active)
{
    if (window == 0) {
        RemoveView(key);  // nothing to draw into
        return;
    }
    bool start = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        View& view = views_[key];
        view.window = window;
        view.name = name;
        view.active = active;
        // Setting a view again clears broken, so a new window for the key is tried afresh.
        view.broken = false;
        start = !thread_.joinable();
        if (start) {
            stopping_ = false;
            thread_ = std::thread(&MevokeRenderer::Run, this);
        }
    }
    wake_.notify_all();
}

void MevokeRenderer::SetActive(const std::string& key, bool active)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = views_.find(key);
    if (found != views_.end())
        found->second.active = active;
}

void MevokeRenderer::SetRotation(const std::string& key, int rotation)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = views_.find(key);
    if (found != views_.end())
        found->second.rotation = rotation & 3;
}

void MevokeRenderer::RemoveView(const std::string& key)
{
    std::lock_guard<std::mutex> lock(mutex_);
    views_.erase(key);
}

void MevokeRenderer::Stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    views_.clear();
}

void MevokeRenderer::Run()
{
    pthread_setname_np(pthread_self(), "mevoke-render");
    XInitThreads();
    InstallErrorHandler();
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        Log().Write("no X display: views stay empty");
        return;
    }
    g_ownDisplay = display;
    std::map<VYNCView, GC> gcs;
    std::uint64_t frame = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        // Views are copied out so the X calls run without mutex_ and callers are never held up by
        // drawing.
        std::vector<std::pair<std::string, View>> active;
        for (const auto& entry : views_) {
            if (entry.second.active && !entry.second.broken && entry.second.window != 0)
                active.push_back(entry);
        }
        lock.unlock();
        // A view may move to another window while this pass draws into its old one:
        // only the window found gone is marked, never the one that replaced it.
        std::vector<std::pair<std::string, VYNCView>> broken;
        for (const auto& [key, view] : active) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, view.window, &attributes) == 0) {
                broken.emplace_back(key, view.window);
                const auto gone = gcs.find(view.window);
                if (gone != gcs.end()) {
                    XFreeGC(display, gone->second);
                    gcs.erase(gone);
                }
                continue;
            }
            // There is one graphics context per window, created on first draw and freed when the
            // window is found gone or the thread ends.
            GC& gc = gcs[view.window];
            if (gc == nullptr)
                gc = XCreateGC(display, view.window, 0, nullptr);
            const int width = attributes.width;
            const int height = attributes.height;
            XSetForeground(display, gc, ColourOf(view.name));
            XFillRectangle(display, view.window, gc, 0, 0, width, height);
            // A bar moving across the frame shows that frames keep coming; its
            // direction follows the view's rotation.
            XSetForeground(display, gc, 0xf0f0f0);
            const int span = (view.rotation % 2 == 0) ? width : height;
            // The bar moves 6 pixels per pass and wraps at the span. At width 320, pass 60 puts it
            // at 360 mod 320 = 40, or at 320 - 40 = 280 for rotation 2, which runs backward.
            const int step = span > 0 ? static_cast<int>((frame * 6) % static_cast<std::uint64_t>(span)) : 0;
            const int pos = view.rotation >= 2 ? span - step : step;
            if (view.rotation % 2 == 0)
                XFillRectangle(display, view.window, gc, pos, 0, 6, height);
            else
                XFillRectangle(display, view.window, gc, 0, pos, width, 6);
            XDrawString(display, view.window, gc, 6, 14, view.name.c_str(), static_cast<int>(view.name.size()));
        }
        // XSync waits until the server has processed the whole pass, so X errors caused by it are
        // reported before the next pass.
        XSync(display, False);
        ++frame;
        lock.lock();
        for (const auto& [key, window] : broken) {
            const auto found = views_.find(key);
            if (found != views_.end() && found->second.window == window && !found->second.broken) {
                found->second.broken = true;
                Log().Write("view window 0x%lx is gone; not drawn any more", window);
            }
        }
        // Sleeps up to one frame, waking early only once Stop has set stopping_.
        wake_.wait_for(lock, std::chrono::milliseconds(kFrameMs), [this] { return stopping_; });
    }
    lock.unlock();
    for (const auto& entry : gcs) {
        if (entry.second != nullptr)
            XFreeGC(display, entry.second);
    }
    g_ownDisplay = nullptr;
    XCloseDisplay(display);
}

}  // namespace mevoke
