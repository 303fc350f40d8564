/*
 * Holds one process-wide lesson-entry factory in a function-local static; MakeLessonEntry returns
 * null until a factory that tests true is installed.
 */
#include "LessonEntryHook.h"

namespace {

LessonEntryFactory& Installed()
{
    static LessonEntryFactory factory;
    return factory;
}

}  // namespace

void SetLessonEntryFactory(LessonEntryFactory factory)
{
    Installed() = std::move(factory);
}

std::unique_ptr<LessonEntryHook> MakeLessonEntry(Classvue& mainWindow)
{
    const LessonEntryFactory& factory = Installed();
    return factory ? factory(mainWindow) : nullptr;
}
