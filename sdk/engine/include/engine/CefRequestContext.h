#pragma once

#include "engine/CefBaseRefCounted.h"

namespace engine {

// Only the global request context exists; pass null wherever one is asked for.
class CefRequestContext : public virtual CefBaseRefCounted {};

}  // namespace engine
