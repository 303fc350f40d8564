#pragma once

// The library's process-wide state: one instance, made zeroed on first use and
// kept until the process ends (never destroyed, since engine threads may still
// read it while the process exits).
//
// The host calls the exports from its main thread; the texts are guarded anyway
// because the controller and the engine's threads read them.

#include "SlatrixSettings.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

class SlatrixModule {
public:
    enum StartupState : int32_t {
        kNotStarted = 0,        // nothing made yet
        kNotifyWindowMade = 1,  // main-thread delivery exists, the engine is not started
        kReady = 2,             // the engine runs
    };

    static SlatrixModule& Instance();

    // "2.2.1.28".
    static const char kVersion[];
    // The board page server's address (the setting CLASSVUE_BOARD_PAGE_HOST) and
    // the page's path.
    static std::string DefaultPageUrl();

    int32_t StartupState() const { return startupState_.load(); }
    void SetStartupState(int32_t state) { startupState_.store(state); }

    // Browsers are windowless and the engine renders without windows.
    bool Offscreen() const { return offscreen_.load(); }
    void SetOffscreen(bool offscreen) { offscreen_.store(offscreen); }

    // The log file path the host gave (UTF-8); empty when none.
    std::string LogFilePath() const;
    void SetLogFilePath(const std::string& path);

    // The parsed settings file; a view of none until start-up has read one.
    SlatrixSettings Settings() const;
    void SetSettings(CefRefPtr<CefDictionaryValue> values);

    // The board page address without the time suffix.
    std::string PageBaseUrl() const;
    void SetPageBaseUrl(const std::string& url);

private:
    SlatrixModule();

    std::atomic<int32_t> startupState_{kNotStarted};
    std::atomic<bool> offscreen_{false};
    mutable std::mutex mutex_;
    std::string logFilePath_;
    CefRefPtr<CefDictionaryValue> settings_;
    std::string pageBaseUrl_;
};
