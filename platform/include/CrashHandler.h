#pragma once

namespace platform {

// Installs handlers for the fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT) that write a crash report into the current working directory under
// the name "<prefix>-YYYYMMDD-HHMMSS.dmp" (local time, mode 0600, an older
// file of the same name is overwritten), then let the signal end the process.
// The report holds the signal, the fault address, the registers and a
// backtrace, written with async-signal-safe calls only.
// Nothing is written while a debugger is attached (non-zero TracerPid): the
// signal then takes its default course at once.
// Call once, on the main thread, before other threads start. The prefix is
// copied (at most 63 bytes).
void InstallCrashHandler(const char* dumpNamePrefix);

// Builds the dump file name for the given broken-down local time into buf
// (at least 96 bytes): "<prefix>-%04d%02d%02d-%02d%02d%02d.dmp". Returns the
// length. Async-signal-safe; exposed for tests.
int FormatDumpName(char* buf, const char* prefix, int year, int month, int day, int hour, int minute, int second);

// True when a tracer (debugger) is attached to this process.
bool DebuggerAttached();

}  // namespace platform
