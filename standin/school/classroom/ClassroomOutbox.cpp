/*
 * Makes the bare event frame (op "event" plus its name) that events are built on, and tells the
 * current Unix time in whole seconds.
 */
#include "ClassroomOutbox.h"

#include <chrono>

namespace classroom {

Json::Value EventFrame(const char* name)
{
    Json::Value frame(Json::objectValue);
    frame["op"] = "event";
    frame["event"] = name;
    return frame;
}

std::int64_t UnixNow()
{
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace classroom
