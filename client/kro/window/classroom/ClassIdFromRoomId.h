#pragma once

// The class id that the classroom joins for a lesson entry's room id.

#include <QString>

#include <cstdint>
#include <optional>

// The room id as a class id: plain decimal digits (no sign, no white space) naming
// a number from 1 to 2147483647. Anything else names no class: a larger number
// would be a different group for the manager's signed id than for the board's
// unsigned one, and 0 or a non-number would join a class that is not the lesson's.
std::optional<int32_t> ClassIdFromRoomId(const QString& roomId);
