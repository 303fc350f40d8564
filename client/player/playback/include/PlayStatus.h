#pragma once

#include <QMetaType>

#include <cstdint>

namespace mv {
namespace info {

// A playback change that the stream player reports to its owner's "PlayStatus" slot.
// Registered as a Qt meta type under the name "mv::info::Play", so that it can be
// queued and passed to a slot called by name.
enum class Play : std::int32_t {
    Error = -1,           // playback failed (also when starting it fails at once)
    TimeChanged = 1,      // the time advanced; read it with ApiVideoPlay::GetTime
    PositionChanged = 2,  // the position advanced
    Playing = 3,
    Paused = 4,
    Stopped = 5,
};

}  // namespace info
}  // namespace mv

Q_DECLARE_METATYPE(mv::info::Play)
