#pragma once

#include <QString>

namespace platform {

// The user's application-data folder: $XDG_DATA_HOME when it is set to an absolute
// path, else $HOME/.local/share. No trailing separator. The folder may not exist yet.
// Read anew on every call (tests point XDG_DATA_HOME at a temporary folder).
// Thread-safe.
QString UserDataFolder();

// UserDataFolder() joined with the given relative path by '/', for example
// UserDataPath("qelo_student/log") or UserDataPath("Zantrel/nuvix").
// A trailing separator in relativePath is kept. Thread-safe.
QString UserDataPath(const QString& relativePath);

// Makes the folder UserDataPath(relativePath) with every folder of relativePath on
// the way (the user data folder itself too when missing), and makes each folder of
// relativePath owner-only (0700), also one that existed open to others: what the
// client keeps there (logs with user ids, settings) is the user's alone. False when
// a folder cannot be made or made private. Thread-safe.
bool MakePrivateUserFolder(const QString& relativePath);

}  // namespace platform
