#include "ScopeTrace.h"

#include "SlatrixEngine.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <string>

namespace {

// Constant-initialised, so traced scopes at any time of the process see it.
std::atomic<uint64_t> g_scopeCounter{0};

}  // namespace

// Both lines are written on every traced call, so they are formatted into one
// buffer directly rather than through a log stream.
ScopeTrace::ScopeTrace(const char* name) : number_(g_scopeCounter.fetch_add(1, std::memory_order_relaxed))
{
    if (engine::logging::LOG_INFO < engine::cef_get_min_log_level())
        return;
    char number[32];
    const int size = std::snprintf(number, sizeof number, "[%" PRIu64 "]SCOPE_IN ", number_);
    std::string text(number, size > 0 ? static_cast<size_t>(size) : 0);
    text += name ? name : "";
    engine::cef_log(__FILE__, __LINE__, engine::logging::LOG_INFO, text.c_str());
}

ScopeTrace::~ScopeTrace()
{
    if (engine::logging::LOG_INFO < engine::cef_get_min_log_level())
        return;
    char text[40];
    std::snprintf(text, sizeof text, "[%" PRIu64 "]SCOPE_OUT", number_);
    engine::cef_log(__FILE__, __LINE__, engine::logging::LOG_INFO, text);
}
