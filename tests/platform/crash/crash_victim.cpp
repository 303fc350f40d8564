// Installs the crash handler and then dies by the signal named on the command line.
#include "CrashHandler.h"

#include <csignal>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    platform::InstallCrashHandler("Student_KRO1.3.1");
    const char* how = argc > 1 ? argv[1] : "segv";
    if (std::strcmp(how, "abort") == 0)
        std::abort();
    volatile int* nowhere = nullptr;
    *nowhere = 42;
    return 0;
}
