// The five exports of libSlatrix.so.

#include "Slatrix.h"

#include "ScopeTrace.h"
#include "SlatrixControllerImpl.h"
#include "SlatrixEngine.h"
#include "SlatrixModule.h"
#include "SlatrixStartup.h"

extern "C" {

SLATRIX_EXPORT SlatrixController* CreateSlatrixController(bool hostRunsCef)
{
    ScopeTrace trace("CreateSlatrixController");
    SlatrixModule& module = SlatrixModule::Instance();
    // Startup runs before any allocation, so a failed start or a module that is not kReady returns
    // null and leaves nothing to free.
    if (!SlatrixStartup::Run(hostRunsCef) || module.StartupState() != SlatrixModule::kReady)
        return nullptr;
    // The controller takes the offscreen flag, which can only be changed before startup.
    SlatrixControllerImpl* controller = new SlatrixControllerImpl(module.Offscreen());
    // The library's reference, dropped by DestroySlatrixController; the engine
    // holds its own while a browser exists.
    controller->AddRef();
    return controller;
}

SLATRIX_EXPORT void DestroySlatrixController(SlatrixController** controller)
{
    ScopeTrace trace("DestroySlatrixController");
    // Before kReady no controller can exist, so the call returns and leaves *controller unchanged.
    if (!controller || !*controller || SlatrixModule::Instance().StartupState() != SlatrixModule::kReady)
        return;
    SlatrixControllerImpl* impl = static_cast<SlatrixControllerImpl*>(*controller);
    impl->ClearCallbacks();
    impl->CloseBrowser();
    *controller = nullptr;
    // The host's pointer is nulled before Release, which may destroy the object, so the host never
    // holds a dangling pointer.
    impl->Release();
}

SLATRIX_EXPORT bool EnableSlatrixOffscreenRender()
{
    ScopeTrace trace("EnableSlatrixOffscreenRender");
    SlatrixModule& module = SlatrixModule::Instance();
    // Once startup has begun, the flag comes too late to matter, so the call returns false and
    // changes nothing.
    if (module.StartupState() != SlatrixModule::kNotStarted)
        return false;
    module.SetOffscreen(true);
    return true;
}

SLATRIX_EXPORT const char* GetSlatrixVersion()
{
    ScopeTrace trace("GetSlatrixVersion");
    LOG(INFO) << "Version = " << SlatrixModule::kVersion;
    return SlatrixModule::kVersion;
}

SLATRIX_EXPORT bool SetSlatrixLogFilePath(const char* path)
{
    ScopeTrace trace("SetSlatrixLogFilePath");
    SlatrixModule& module = SlatrixModule::Instance();
    if (module.StartupState() != SlatrixModule::kNotStarted)
        return false;
    // A null path is stored as an empty one.
    module.SetLogFilePath(path ? path : "");
    return true;
}

}  // extern "C"
