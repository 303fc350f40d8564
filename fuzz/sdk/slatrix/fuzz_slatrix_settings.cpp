// The hand-written settings file "slatrix_settings.json": its text as read at
// start-up, every key read through the settings view, and the engine settings
// made from it.

#include "LogSink.h"
#include "SlatrixSettings.h"
#include "SlatrixStartup.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    engine::internal::LogSink::SetMinLevel(engine::logging::LOG_DISABLE);
    const std::string text(reinterpret_cast<const char*>(data), size);
    const SlatrixSettings settings(SlatrixSettings::Parse(text));
    (void)settings.Exists();
    (void)settings.HasLogFile();
    (void)settings.LogFile();
    (void)settings.EnableLocalCache();
    (void)settings.CommandLines();
    (void)settings.EnableDevTools();
    (void)settings.HasBoardUrl();
    (void)settings.BoardUrl();
    (void)settings.HasEnableSyncHistroy();
    (void)settings.EnableSyncHistroy();
    (void)SlatrixStartup::MakeCefSettings("/opt/classvue", "/home/student/.local/share/Classvue", "/tmp/slatrix.log",
                                          settings, (size & 1) != 0);
    return 0;
}
