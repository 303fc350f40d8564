#pragma once

#include <string>
#include <vector>

namespace playback {

// The extra libvlc arguments of the CLASSVUE_VLC_ARGS setting, split like a shell
// command line (quotes group words). Empty when the setting is unset.
std::vector<std::string> VlcArguments();

}  // namespace playback
