#include "ScopeTrace.h"

#include "SlatrixEngine.h"

#include <atomic>

namespace {

// Constant-initialised, so traced scopes at any time of the process see it.
std::atomic<uint64_t> g_scopeCounter{0};

}  // namespace

ScopeTrace::ScopeTrace(const char* name) : number_(g_scopeCounter.fetch_add(1, std::memory_order_relaxed))
{
    LOG(INFO) << "[" << number_ << "]SCOPE_IN " << (name ? name : "");
}

ScopeTrace::~ScopeTrace()
{
    LOG(INFO) << "[" << number_ << "]SCOPE_OUT";
}
