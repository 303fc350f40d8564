#pragma once

// The browser engine's helper processes (zygote, renderers, GPU process) that the
// render process starts through Qt WebEngine. The engine ends them itself only in
// part: renderers whose zygote has gone live on, orphaned, for many seconds after
// the render process has ended. These two calls make sure none outlives it.

namespace engine {
namespace internal {

// Makes this process the one that orphaned helpers are handed to (instead of the
// system's first process), so that they stay within reach of EndHelperProcesses.
// Call once, before the engine starts.
void AdoptHelperProcesses();

// Kills every process still running below this one and waits for those handed to
// it. Call last, once the engine has ended (the application is gone).
void EndHelperProcesses();

}  // namespace internal
}  // namespace engine
