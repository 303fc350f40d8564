#pragma once

#include "SettingsDefaults.h"

#include <cstdlib>
#include <string>

namespace nim_standin {

// The classroom service's "host:port" (CLASSVUE_CLASSROOM_ADDRESS or the demo's).
inline std::string ClassroomAddress()
{
    const char* value = std::getenv(settings_defaults::kClassroomAddressVariable);
    return value != nullptr && *value != '\0' ? std::string(value) : std::string(settings_defaults::kClassroomAddress);
}

}  // namespace nim_standin
