#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace platform {

// Protection of small secrets (a remembered password) for the current user, in place
// of the per-user data protection of the desktop. The data is sealed with a random
// per-user key (authenticated encryption); the key lives in a mode-0600 file under
// the user's data folder and is created on first use. Data protected under another
// user's key, altered or cut short does not unprotect.
//
// Every call reads the key file anew, so a change of XDG_DATA_HOME takes effect at
// once. Thread-safe; key material is wiped from memory after use and never logged.
class DataProtection {
public:
    // Seals plain for the current user. Creates the key file (and its folder) when it
    // does not exist yet. Returns nullopt when no usable key can be had (the folder
    // cannot be written, the key file is damaged or readable by others); a log line
    // says why.
    static std::optional<QByteArray> Protect(const QByteArray& plain);

    // Opens data sealed by Protect. Returns nullopt when there is no key, the data was
    // sealed under another key, or it was altered or truncated. Never creates a key.
    static std::optional<QByteArray> Unprotect(const QByteArray& sealed);

    // The key file: UserDataPath("classvue/data_protection.key").
    static QString KeyFilePath();
};

}  // namespace platform
