// Compiled into every program that links the shell (not into the shell's static
// library, whose unreferenced objects the linker would drop): from the start, the
// web-service requests wait behind the loading dialog.
#include "LoadingWait.h"

namespace {

struct LoadingWaitInstaller {
    LoadingWaitInstaller() { SetHttpWaitFactory(&MakeLoadingWait); }
} installer;

}  // namespace
