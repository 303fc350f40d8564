/*
 * Holds the library's process-wide state in one heap instance that is never deleted. The start-up
 * state and the offscreen flag are atomics. The log path, the parsed settings and the page base
 * URL are read and written under one mutex, so the controller and engine threads always see whole
 * values. The page base URL starts from DefaultPageUrl and may be replaced later.
 */
#include "SlatrixModule.h"

#include "SettingsDefaults.h"

#include <cstdlib>

const char SlatrixModule::kVersion[] = "2.2.1.28";

SlatrixModule& SlatrixModule::Instance()
{
    // Initialised exactly once even if threads race on the first call, and never deleted, so no
    // destructor runs at exit.
    static SlatrixModule* const instance = new SlatrixModule;
    return *instance;
}

std::string SlatrixModule::DefaultPageUrl()
{
    const char* host = std::getenv(settings_defaults::kBoardPageHostVariable);
    // An unset or empty variable falls back to kBoardPageHost. The path is appended as plain text,
    // with no check for a trailing slash.
    const std::string base = host && *host ? host : settings_defaults::kBoardPageHost;
    return base + "/expert_zp/vexa/board/2.2.1/Slatrix_Win_Linux.html";
}

SlatrixModule::SlatrixModule() : pageBaseUrl_(DefaultPageUrl())
{
}

std::string SlatrixModule::LogFilePath() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return logFilePath_;
}

void SlatrixModule::SetLogFilePath(const std::string& path)
{
    std::lock_guard<std::mutex> lock(mutex_);
    logFilePath_ = path;
}

SlatrixSettings SlatrixModule::Settings() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // The view holds another reference to the same dictionary, so a later SetSettings does not
    // change views already handed out.
    return SlatrixSettings(settings_);
}

void SlatrixModule::SetSettings(CefRefPtr<CefDictionaryValue> values)
{
    std::lock_guard<std::mutex> lock(mutex_);
    settings_ = values;
}

std::string SlatrixModule::PageBaseUrl() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return pageBaseUrl_;
}

void SlatrixModule::SetPageBaseUrl(const std::string& url)
{
    std::lock_guard<std::mutex> lock(mutex_);
    pageBaseUrl_ = url;
}
