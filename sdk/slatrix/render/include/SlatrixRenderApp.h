#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/CefApp.h"
#include "engine/CefRenderProcessHandler.h"
#include "engine/CefV8Handler.h"
#include "engine/CefV8Value.h"
#include "engine/CefValue.h"

// The application object of the render process: puts the native function
// CppCallback on every script context of the board page and forwards each
// call, its arguments turned into engine values, to the whiteboard library as
// the process message "CppCallback". One render process hosts every browser of
// the library (a second controller, popups), so the browsers and each context's
// JSON functions are kept per browser and per context: one page closing never
// silences another. All operations run on the render thread.
class SlatrixRenderApp : public engine::CefApp, public engine::CefRenderProcessHandler, public engine::CefV8Handler {
public:
    // Values nested deeper than this count as unsupported (a cyclic object
    // would otherwise never end).
    static constexpr int kMaxNesting = 100;

    // Converts a JavaScript value: null, int, double, bool, string, array
    // (undefined elements skipped, indices closed up) and object (undefined
    // members skipped); anything else stays null and sets `unsupported`, which
    // is shared by the whole nested conversion. With `text`, a JSON-like
    // rendering is appended to it ("%f" doubles, strings quoted without
    // escaping, "_error_" for unsupported values).
    static engine::CefRefPtr<engine::CefValue> ConvertV8Value(engine::CefRefPtr<engine::CefV8Value> value,
                                                              bool& unsupported, std::string* text);

    // engine::CefApp
    engine::CefRefPtr<engine::CefRenderProcessHandler> GetRenderProcessHandler() override { return this; }

    // engine::CefRenderProcessHandler
    void OnBrowserCreated(engine::CefRefPtr<engine::CefBrowser> browser) override;
    void OnBrowserDestroyed(engine::CefRefPtr<engine::CefBrowser> browser) override;
    void OnContextCreated(engine::CefRefPtr<engine::CefBrowser> browser, engine::CefRefPtr<engine::CefFrame> frame,
                          engine::CefRefPtr<engine::CefV8Context> context) override;
    void OnContextReleased(engine::CefRefPtr<engine::CefBrowser> browser, engine::CefRefPtr<engine::CefFrame> frame,
                           engine::CefRefPtr<engine::CefV8Context> context) override;

    // engine::CefV8Handler: the CppCallback bridge. The call goes back through
    // the browser of the calling context; returns false (nothing sent) when that
    // browser is not (or no longer) known. The page always gets undefined.
    bool Execute(const engine::CefString& name, engine::CefRefPtr<engine::CefV8Value> object,
                 const engine::CefV8ValueList& arguments, engine::CefRefPtr<engine::CefV8Value>& retval,
                 engine::CefString& exception) override;

private:
    static engine::CefRefPtr<engine::CefValue> Convert(engine::CefRefPtr<engine::CefV8Value> value, bool& unsupported,
                                                       std::string* text, int depth);

    // The JSON object and its stringify function of one context, as the
    // context had them when it was created (either may be null).
    struct ContextJson {
        engine::CefRefPtr<engine::CefV8Context> context;
        engine::CefRefPtr<engine::CefV8Value> json_object;
        engine::CefRefPtr<engine::CefV8Value> stringify_function;
    };
    const ContextJson* FindContext(const engine::CefRefPtr<engine::CefV8Context>& context) const;
    void ForgetContext(const engine::CefRefPtr<engine::CefV8Context>& context);

    // Live browsers by identifier.
    std::map<int, engine::CefRefPtr<engine::CefBrowser>> browsers_;
    std::vector<ContextJson> contexts_;

    IMPLEMENT_REFCOUNTING(SlatrixRenderApp);
};
