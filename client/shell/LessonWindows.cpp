/*
 * Holds one process-wide LessonWindows object. Installing a new one destroys the previous one, and
 * readers get a non-owning pointer that is null until something is installed.
 */
#include "LessonWindows.h"

namespace {

std::unique_ptr<LessonWindows>& Installed()
{
    static std::unique_ptr<LessonWindows> windows;
    return windows;
}

}  // namespace

void SetLessonWindows(std::unique_ptr<LessonWindows> windows)
{
    Installed() = std::move(windows);
}

LessonWindows* InstalledLessonWindows()
{
    return Installed().get();
}
