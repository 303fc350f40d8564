// SlatrixRender: the whiteboard library's render process. Everything but the
// page bridge is the engine layer's.
#include "SlatrixRenderApp.h"
#include "engine/CefApp.h"

int main(int argc, char* argv[])
{
    engine::CefEnableHighDPISupport();
    engine::CefMainArgs main_args(argc, argv);
    engine::CefRefPtr<SlatrixRenderApp> app(new SlatrixRenderApp());
    const int exit_code = engine::CefExecuteProcess(main_args, app.get(), nullptr);
    app = nullptr;
    return exit_code;
}
