#pragma once

#include <functional>

// Runs the client: crash handler, single instance, logs, classroom manager, the
// lesson windows and the application flow up to the end of its event loop; returns
// the process's exit code. onStarted, when given, runs once the application object
// and the logs exist, just before the flow (the headless demo's tour hooks in there).
int RunClassvue(int argc, char** argv, const std::function<void()>& onStarted = {});
