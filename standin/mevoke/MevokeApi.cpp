// The exported entry points of libmevoke.so.

#include "IVYNCCloud.h"
#include "MevokeCloud.h"

#include <X11/Xlib.h>

#include <mutex>

namespace {

std::mutex& InstanceMutex()
{
    static std::mutex* mutex = new std::mutex;  // usable during static destruction
    return *mutex;
}

mevoke::MevokeCloud* g_instance = nullptr;

}  // namespace

IVYNCCloud* getVYNCShareInstance()
{
    std::lock_guard<std::mutex> lock(InstanceMutex());
    if (g_instance == nullptr) {
        // The views draw from a thread of their own: Xlib must be thread-safe first.
        XInitThreads();
        g_instance = new mevoke::MevokeCloud;
    }
    return g_instance;
}

void destroyVYNCShareInstance()
{
    mevoke::MevokeCloud* instance = nullptr;
    {
        std::lock_guard<std::mutex> lock(InstanceMutex());
        instance = g_instance;
        g_instance = nullptr;
    }
    delete instance;
}
