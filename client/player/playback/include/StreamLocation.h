#pragma once

#include <QString>

#include <string>

namespace playback {

// Which locations the player opens: live streams over rtmp or rtmps and recordings
// over http or https, with a host (WebAddress.h's rule). Anything else (another
// scheme, a relative or empty location, control characters) is refused before it
// reaches libvlc.
bool IsPlayableLocation(const QString& location);

// The location without user info, query and fragment (they can carry tokens), with
// control characters percent-encoded: the form that may be written to a log.
std::string LogSafeLocation(const QString& location);

}  // namespace playback
