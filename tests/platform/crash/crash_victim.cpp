// Installs the crash handler and then dies by the signal named on the command line.
#include "CrashHandler.h"

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    platform::InstallCrashHandler("Student_KRO1.3.1");
    const char* how = argc > 1 ? argv[1] : "segv";
    if (std::strcmp(how, "abort") == 0)
        std::abort();
    // A real fault at an unmapped address (not null, which the sanitizer build
    // reports as undefined behaviour before any signal).
    volatile int* nowhere = reinterpret_cast<volatile int*>(std::uintptr_t{16});
    // The compiler sees the store leave every object; that is the point here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
    *nowhere = 42;
#pragma GCC diagnostic pop
    return 0;
}
