#pragma once

// The client's per-user settings: the folder under the user's data folder, the
// remembered account ("account_info.json") and the two volumes ("audio_volume.json").
// Every reader reads its file anew; nothing is cached. Called on the GUI thread.

#include <QString>

#include <functional>
#include <string>

// The remembered account, as LoadAccountInfo reads it.
struct AccountInfo {
    bool ok = false;  // the file could be opened
    bool is_remember = false;
    QString password;
    QString account;
};

// The two volumes, as LoadAudioVolume reads them.
struct AudioVolumeInfo {
    bool ok = false;  // the file could be opened and parsed
    int mic_volume = 50;
    int audio_volume = 50;  // speaker (playback) volume
};

// <user data>/qelo_student/ (ends with '/'); holds the two settings files.
QString AppDataFolder();
// <user data>/qelo_student/log (no trailing separator).
QString LogFolder();
// The 8-bit form of a text for byte-path file functions: UTF-8 on this platform.
std::string WideToNarrow(const QString& text);

// True when AppDataFolder exists.
bool AppDataFolderExists();
// Creates AppDataFolder (and a missing user data folder); true when it exists after.
bool MakeAppDataFolder();
// Creates "log" inside AppDataFolder (one level, mode 0700); true on success.
bool MakeLogFolder();
// Creates an empty file of that name in AppDataFolder (mode 0600) unless one exists.
// Writes the debug trace "exit" when it exists, "Open file faild" when it cannot be
// created; reports nothing else.
void CreateSettingsFile(const QString& fileName);

// Writes "account_info.json": {"account", "psw_protected", "is_remember"}, compact.
// The password is protected for the current user and base64-encoded; an empty
// password, or remember false, stores "". The file is replaced atomically and has
// mode 0600. Failures leave the previous file and are only logged (never the
// password).
void SaveAccountInfo(const QString& account, const QString& password, bool remember);
// Reads "account_info.json". Missing, unreadable or not a regular file: ok false
// and empty values. Damaged: the "账号错误" box with " 错误码<parse error number>", then ok true with
// empty values. A password that does not unprotect reads as empty; a file of an
// earlier version with a plain "psw" (and no "psw_protected") still gives it.
AccountInfo LoadAccountInfo();

// Writes "audio_volume.json": {"audio_volume", "mic_volume"}, compact, atomically,
// mode 0600. Failures are only logged.
void SaveAudioVolume(int audioVolume, int micVolume);
// Reads "audio_volume.json". Missing, unreadable or not a regular file: ok false,
// 50, 50. Damaged: the "获取声音缓存失败" box, then ok false, 50, 50. Otherwise ok true; a volume that is
// not a non-negative 32-bit integer reads as 50.
AudioVolumeInfo LoadAudioVolume();

// The function that shows the readers' error boxes (title, text). By default a modal
// QMessageBox::information without parent and with one OK button. Tests replace it
// to observe the boxes; an empty function restores the default. GUI thread only.
using SettingsMessageBox = std::function<void(const QString& title, const QString& text)>;
void SetSettingsMessageBox(SettingsMessageBox showBox);
