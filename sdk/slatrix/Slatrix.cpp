#include "Slatrix.h"

extern "C" {

SlatrixController* CreateSlatrixController(bool hostRunsCef)
{
    (void)hostRunsCef;
    return nullptr;
}

void DestroySlatrixController(SlatrixController** controller)
{
    (void)controller;
}

bool EnableSlatrixOffscreenRender()
{
    return false;
}

const char* GetSlatrixVersion()
{
    return "2.2.1.28";
}

bool SetSlatrixLogFilePath(const char* path)
{
    (void)path;
    return false;
}

}  // extern "C"
