/*
 * Header-only support shared by the engine tests: a value dumper, a recording client and an engine
 * start helper. Dump and DumpList turn engine values into short text so tests compare whole
 * messages as strings. EngineTestClient returns itself as its life-span, load, render and
 * context-menu handler; each callback appends to its public fields under mutex_, and tests read or
 * drain those fields through Locked and the helpers built on it. StartEngine brings the engine up
 * with its own message loop thread, which is why tests poll instead of pumping a loop.
 */
#pragma once

// A client that records what the engine reports, for tests of both halves.
// Handlers run on the engine's UI thread; the test thread reads under the lock.

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QThread>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/Cef.h"

namespace enginetest {

// Compact text of a value: null, b:true, i:3, d:1.5, s:"x", [..], {k:..}.
inline std::string Dump(engine::CefRefPtr<engine::CefValue> v);

// Joins each element's Dump with commas inside brackets; an empty list gives [].
inline std::string DumpList(engine::CefRefPtr<engine::CefListValue> list)
{
    std::string out = "[";
    for (size_t i = 0; i < list->GetSize(); ++i) {
        if (i)
            out += ",";
        out += Dump(list->GetValue(i));
    }
    return out + "]";
}

inline std::string Dump(engine::CefRefPtr<engine::CefValue> v)
{
    if (!v)
        return "<none>";
    char buf[64];
    switch (v->GetType()) {
    case engine::VTYPE_INVALID:
        return "invalid";
    case engine::VTYPE_NULL:
        return "null";
    case engine::VTYPE_BOOL:
        return v->GetBool() ? "b:true" : "b:false";
    case engine::VTYPE_INT:
        return "i:" + std::to_string(v->GetInt());
    case engine::VTYPE_DOUBLE:
        // %g drops trailing zeros, so 1.5 prints d:1.5 and 2.0 prints d:2.
        std::snprintf(buf, sizeof buf, "d:%g", v->GetDouble());
        return buf;
    case engine::VTYPE_STRING:
        return "s:\"" + v->GetString().ToString() + "\"";
    case engine::VTYPE_BINARY:
        // Binary values show only their byte count, not their content.
        return "binary:" + std::to_string(v->GetBinary()->GetSize());
    case engine::VTYPE_DICTIONARY: {
        engine::CefRefPtr<engine::CefDictionaryValue> d = v->GetDictionary();
        engine::CefDictionaryValue::KeyList keys;
        d->GetKeys(keys);
        std::string out = "{";
        for (size_t i = 0; i < keys.size(); ++i) {
            if (i)
                out += ",";
            // Keys appear in the order GetKeys returns them.
            out += keys[i].ToString() + ":" + Dump(d->GetValue(keys[i]));
        }
        return out + "}";
    }
    case engine::VTYPE_LIST:
        return DumpList(v->GetList());
    }
    // Reached only for a type the switch does not list.
    return "?";
}

// One received process message: args keeps the raw list, dump its DumpList text taken on arrival,
// and script_tag the tag the message carried.
struct Message {
    std::string name;
    engine::CefRefPtr<engine::CefListValue> args;
    std::string dump;
    uint32_t script_tag = 0;
};

class EngineTestClient : public engine::CefClient,
                         public engine::CefLifeSpanHandler,
                         public engine::CefLoadHandler,
                         public engine::CefRenderHandler,
                         public engine::CefContextMenuHandler {
public:
    engine::CefRefPtr<engine::CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
    engine::CefRefPtr<engine::CefLoadHandler> GetLoadHandler() override { return this; }
    engine::CefRefPtr<engine::CefRenderHandler> GetRenderHandler() override { return this; }
    engine::CefRefPtr<engine::CefContextMenuHandler> GetContextMenuHandler() override { return this; }

    bool OnProcessMessageReceived(engine::CefRefPtr<engine::CefBrowser>, engine::CefProcessId source,
                                  engine::CefRefPtr<engine::CefProcessMessage> message) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Wrong source or thread is recorded in flags rather than asserted, so a test can check
        // wrong_source_ and off_ui_thread_ afterwards.
        if (source != engine::PID_RENDERER)
            wrong_source_ = true;
        if (!engine::CefCurrentlyOn(engine::TID_UI))
            off_ui_thread_ = true;
        messages_.push_back({message->GetName().ToString(), message->GetArgumentList(),
                             DumpList(message->GetArgumentList()), message->GetScriptTag()});
        return true;
    }
    void OnAfterCreated(engine::CefRefPtr<engine::CefBrowser> browser) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        browsers_.push_back(browser);
        // browser_ keeps the first browser created; later ones, such as popups, are reachable only
        // through browsers_.
        if (!browser_)
            browser_ = browser;
    }
    void OnBeforeClose(engine::CefRefPtr<engine::CefBrowser> browser) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_.push_back(browser->GetIdentifier());
        // Cleared only when the main browser closes, so Browser() turning null is how tests see
        // the main browser end.
        if (browser_ && browser_->IsSame(browser))
            browser_ = nullptr;
    }
    void OnLoadEnd(engine::CefRefPtr<engine::CefBrowser>, engine::CefRefPtr<engine::CefFrame> frame, int) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        load_ends_.push_back(frame->GetURL().ToString());
    }
    void OnLoadError(engine::CefRefPtr<engine::CefBrowser>, engine::CefRefPtr<engine::CefFrame>, ErrorCode code,
                     const engine::CefString& text, const engine::CefString& url) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Stored as the numeric code plus the error text and URL joined by a space.
        load_errors_.push_back({static_cast<int>(code), text.ToString() + " " + url.ToString()});
    }
    void GetViewRect(engine::CefRefPtr<engine::CefBrowser>, engine::CefRect& rect) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Without SetViewRect the engine gets the default 320x240.
        rect = view_rect_;
    }
    void OnPaint(engine::CefRefPtr<engine::CefBrowser>, engine::PaintElementType type, const RectList&,
                 const void* buffer, int width, int height) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Only the main view is kept; other paint element types are ignored.
        if (type != engine::PET_VIEW)
            return;
        // A QImage built on a raw buffer does not own it, so copy() makes the frame outlive this
        // call; the stride is 4 bytes per pixel.
        frame_ = QImage(static_cast<const uchar*>(buffer), width, height, width * 4, QImage::Format_ARGB32).copy();
        ++paints_;
    }
    void OnBeforeContextMenu(engine::CefRefPtr<engine::CefBrowser>, engine::CefRefPtr<engine::CefFrame>,
                             engine::CefRefPtr<engine::CefContextMenuParams> params,
                             engine::CefRefPtr<engine::CefMenuModel> model) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Records the flags and the engine's default item count, then replaces the whole menu with
        // one item of id 999.
        menu_flags_ = params->GetTypeFlags();
        menu_defaults_ = static_cast<int>(model->GetCount());
        model->Clear();
        model->AddItem(999, "Dev Tools");
    }

    // Test-thread helpers.
    template <class F>
    auto Locked(F f)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return f();
    }
    engine::CefRefPtr<engine::CefBrowser> Browser()
    {
        return Locked([&] { return browser_; });
    }
    size_t MessageCount()
    {
        return Locked([&] { return messages_.size(); });
    }
    std::vector<Message> TakeMessages()
    {
        return Locked([&] {
            std::vector<Message> m;
            // Swapping empties messages_, so each message is handed out exactly once.
            m.swap(messages_);
            return m;
        });
    }
    void SetViewRect(const engine::CefRect& rect)
    {
        Locked([&] {
            view_rect_ = rect;
            return 0;
        });
    }

    // The fields below are written by engine callbacks and must be read only under this mutex.
    std::mutex mutex_;
    engine::CefRefPtr<engine::CefBrowser> browser_;
    std::vector<engine::CefRefPtr<engine::CefBrowser>> browsers_;
    std::vector<int> closed_;
    std::vector<Message> messages_;
    std::vector<std::string> load_ends_;
    std::vector<std::pair<int, std::string>> load_errors_;
    engine::CefRect view_rect_{0, 0, 320, 240};
    QImage frame_;
    int paints_ = 0;
    // -1 means no context menu has been requested yet.
    int menu_flags_ = -1;
    int menu_defaults_ = -1;
    bool wrong_source_ = false;
    bool off_ui_thread_ = false;

    // Tests use HasOneRef after closing to show the engine released every reference it held.
    IMPLEMENT_REFCOUNTING(EngineTestClient);
};

// Starts the engine with the render program beside the test, logging into
// log_file. Windowless rendering is enabled.
inline bool StartEngine(const QString& log_file, const QString& data_dir)
{
    engine::CefSettings settings;
    settings.no_sandbox = 1;
    // The engine runs its loop on a thread of its own, so handlers never run on the test thread.
    settings.multi_threaded_message_loop = 1;
    settings.windowless_rendering_enabled = 1;
    settings.log_file = engine::CefString(log_file.toStdString());
    settings.browser_subprocess_path =
        engine::CefString((QCoreApplication::applicationDirPath() + QStringLiteral("/SlatrixRender")).toStdString());
    settings.user_data_path = engine::CefString((data_dir + QStringLiteral("/UserData")).toStdString());
    // Empty main arguments: none of the host's own arguments are handed on.
    engine::CefMainArgs args(0, nullptr);
    return engine::CefInitialize(args, settings, nullptr, nullptr);
}

}  // namespace enginetest
