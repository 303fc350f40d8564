#pragma once

// The user data folder of a settings fuzz target: a temporary folder made once
// per process (and removed at its end), with the readers' error boxes silenced.

#include "SettingsStore.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <string>

#include <fcntl.h>
#include <unistd.h>

inline QTemporaryDir& SettingsFuzzFolder()
{
    static QTemporaryDir folder;
    return folder;
}

inline void SetUpSettingsFuzzFolder()
{
    qputenv("XDG_DATA_HOME", QFile::encodeName(SettingsFuzzFolder().path()));
    QDir().mkpath(AppDataFolder());
    SetSettingsMessageBox([](const QString&, const QString&) {});
}

// Puts the input in place of the settings file of that name (plain system calls:
// the file is rewritten once per input).
inline void PutSettingsFile(const std::string& path, const uint8_t* data, size_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    for (size_t done = 0; done < size;) {
        const ssize_t written = ::write(fd, data + done, size - done);
        if (written <= 0)
            break;
        done += static_cast<size_t>(written);
    }
    ::close(fd);
}

// The path of the settings file of that name in the fuzz folder.
inline std::string SettingsFilePath(const char* fileName)
{
    return WideToNarrow(AppDataFolder() + QLatin1String(fileName));
}
