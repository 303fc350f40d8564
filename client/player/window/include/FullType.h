#pragma once

#include <QMetaType>

#include <cstdint>

namespace mv {
namespace info {

// Which of the player's two enlarged looks a full-screen request is about.
enum class FullType : int32_t {
    FullScreen = 0,  // the video alone over the whole screen
    FullWindow = 1,  // the window maximised with its own bars
};

}  // namespace info
}  // namespace mv

Q_DECLARE_METATYPE(mv::info::FullType)

// Registers "mv::info::FullType" so that queued calls and signals can carry it.
// Safe to call more than once.
void RegisterFullTypeMetaType();
