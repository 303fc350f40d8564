#pragma once

// The optional, hand-written settings file "slatrix_settings.json" beside the
// library: one JSON object whose keys are all optional. A key of the wrong type
// reads as its type's empty value (false, empty text, empty list).
//
// A SlatrixSettings is a read-only view of the parsed object (or of none); the
// object is not changed after start-up, so views may be read from any thread.

#include "SlatrixEngine.h"

#include <string>
#include <vector>

class SlatrixSettings {
public:
    static const char kFileName[];

    // The settings object in a settings file's text; null when the text is not JSON
    // (RFC) or not an object.
    static CefRefPtr<CefDictionaryValue> Parse(const std::string& text);

    SlatrixSettings() = default;
    explicit SlatrixSettings(CefRefPtr<CefDictionaryValue> values) : values_(values) {}

    // Whether a settings object exists at all.
    bool Exists() const { return values_.get() != nullptr; }
    CefRefPtr<CefDictionaryValue> Values() const { return values_; }

    // "log_file": the engine's log file; wins over the path the host set.
    bool HasLogFile() const { return Has("log_file"); }
    std::string LogFile() const { return Text("log_file"); }
    // "enable_local_cache": true keeps the engine's cache in memory.
    bool EnableLocalCache() const { return Flag("enable_local_cache"); }
    // "command_lines": arguments for the browser process, in order; empty unless
    // the key holds a list (an element that is not text reads as "").
    std::vector<std::string> CommandLines() const;
    // "enable_dev_tools": adds the developer-tools entry to the page's menu.
    bool EnableDevTools() const { return Flag("enable_dev_tools"); }
    // "board_url": replaces the board page's base URL (an empty text empties it).
    bool HasBoardUrl() const { return Has("board_url"); }
    std::string BoardUrl() const { return Text("board_url"); }
    // "enable_sync_histroy" (the key is spelt so in every installed file): when
    // present, its value goes to the page as "syncHistroyEnable".
    bool HasEnableSyncHistroy() const { return Has("enable_sync_histroy"); }
    bool EnableSyncHistroy() const { return Flag("enable_sync_histroy"); }

private:
    bool Has(const char* key) const;
    bool Flag(const char* key) const;
    std::string Text(const char* key) const;

    CefRefPtr<CefDictionaryValue> values_;
};
