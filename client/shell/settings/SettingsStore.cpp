/*
 * Reads and writes the client's per-user JSON settings. Writers build compact JSON with a
 * rapidjson Writer and pass it to WriteSettingsFile, which replaces the file through QSaveFile.
 * Readers go through ReadSettingsFile, which checks that the file is regular and small enough
 * before parsing, then pick values with Member, so a damaged or non-object document yields
 * defaults. The remembered password goes through platform data protection and base64 in both
 * directions. Parse failures are reported through ShowBox, whose function can be swapped with
 * SetSettingsMessageBox.
 */
#include "SettingsStore.h"

#include "AppData.h"
#include "DataProtection.h"
#include "GuardedRapidJson.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSaveFile>
#include <QtDebug>

#include <glog/logging.h>
#include <rapidjson/document.h>
#include <rapidjson/error/error.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <sys/stat.h>
#include <limits>

namespace {

const char kAccountFile[] = "account_info.json";
const char kVolumeFile[] = "audio_volume.json";
constexpr int kDefaultVolume = 50;
// Largest settings file read; the files written here hold a few short values.
constexpr qint64 kMaxSettingsFileBytes = 1024 * 1024;

const QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// A function-local static that starts as an empty std::function, so ShowBox falls back to
// QMessageBox until SetSettingsMessageBox stores a function.
SettingsMessageBox& MessageBoxFunction()
{
    static SettingsMessageBox function;
    return function;
}

void ShowBox(const QString& title, const QString& text)
{
    const SettingsMessageBox& function = MessageBoxFunction();
    if (function) {
        function(title, text);
        return;
    }
    // Plain text, so the title and the error code are shown as written and never read as rich
    // text; exec blocks until OK is pressed.
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

QString ErrorNumberText(rapidjson::ParseErrorCode code)
{
    // For parse error code 3 this gives " 错误码3", with its leading space.
    return QStringLiteral(" 错误码%1").arg(static_cast<int>(code));
}

QString SettingsPath(const char* fileName)
{
    // AppDataFolder ends with '/', so joining needs no separator: "account_info.json" lands
    // directly inside the folder.
    return AppDataFolder() + QLatin1String(fileName);
}

// Replaces the file in one step: an interrupted write leaves the previous file whole.
// The new file is private to the user from its first byte.
void WriteSettingsFile(const char* fileName, const rapidjson::StringBuffer& text)
{
    QSaveFile file(SettingsPath(fileName));
    if (!file.open(QIODevice::WriteOnly)) {
        LOG(WARNING) << "settings: cannot open " << fileName << " for writing: " << file.errorString().toStdString();
        return;
    }
    // The permissions are set before any byte is written; if that fails, cancelWriting drops the
    // new file and the old one stays.
    if (!file.setPermissions(kOwnerOnly)) {
        LOG(WARNING) << "settings: cannot make " << fileName << " private; not written";
        file.cancelWriting();
        return;
    }
    // The byte count is not checked here; QSaveFile remembers write errors, and commit then fails
    // and keeps the old file.
    file.write(text.GetString(), static_cast<qint64>(text.GetSize()));
    if (!file.commit())
        LOG(WARNING) << "settings: cannot write " << fileName << ": " << file.errorString().toStdString();
}

// Opens and parses a settings file. Returns false when the file cannot be opened;
// otherwise true with the document and error, the parse error (kParseErrorNone when
// it parsed; kParseErrorTermination for a file too large or nested too deep to read).
bool ReadSettingsFile(const char* fileName, rapidjson::Document& document, rapidjson::ParseErrorCode& error)
{
    // fopen takes bytes, so the path is narrowed to UTF-8 first.
    const std::string path = WideToNarrow(SettingsPath(fileName));
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    // A folder (or device) of that name opens but is no settings file.
    struct stat info {};
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
        LOG(WARNING) << "settings: " << fileName << " is not a regular file";
        std::fclose(file);
        return false;
    }
    std::string text;
    // Preset to termination: it stays so for an oversized file and for any read result other than
    // Ok or Malformed.
    error = rapidjson::kParseErrorTermination;
    if (info.st_size <= kMaxSettingsFileBytes) {
        text.resize(static_cast<std::size_t>(info.st_size));
        // fread may return fewer bytes than fstat reported, for example when the file shrank in
        // between; the string is cut to what was actually read.
        text.resize(std::fread(text.data(), 1, text.size(), file));
        const common::JsonRead read = common::ReadRapidJson(text, document, fileName);
        if (read == common::JsonRead::Ok)
            error = rapidjson::kParseErrorNone;
        else if (read == common::JsonRead::Malformed)
            error = document.GetParseError();
    } else {
        LOG(WARNING) << "settings: " << fileName << " is larger than " << kMaxSettingsFileBytes << " bytes";
    }
    std::fclose(file);
    return true;
}

const rapidjson::Value* Member(const rapidjson::Document& document, const char* key)
{
    // A damaged or non-object document gives null for every key, so the loaders fall back to their
    // defaults.
    if (document.HasParseError() || !document.IsObject())
        return nullptr;
    const auto it = document.FindMember(key);
    return it == document.MemberEnd() ? nullptr : &it->value;
}

QString Utf8Text(const rapidjson::Value& value)
{
    // The explicit length keeps the whole value, even one that holds a NUL byte.
    return QString::fromUtf8(value.GetString(), static_cast<int>(value.GetStringLength()));
}

QString UnprotectPassword(const rapidjson::Value& protectedText)
{
    const QByteArray encoded(protectedText.GetString(), static_cast<int>(protectedText.GetStringLength()));
    if (encoded.isEmpty())
        return QString();
    // Strict decoding: any character outside the base64 alphabet makes it fail instead of being
    // skipped.
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(encoded, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        LOG(WARNING) << "settings: the remembered password is not base64; read as empty";
        return QString();
    }
    // Every failure on this path reads as an empty password; none of them raises an error box.
    const std::optional<QByteArray> plain = platform::DataProtection::Unprotect(decoded.decoded);
    if (!plain) {
        LOG(WARNING) << "settings: the remembered password does not unprotect for this user; read as empty";
        return QString();
    }
    return QString::fromUtf8(*plain);
}

int VolumeOf(const rapidjson::Document& document, const char* key)
{
    // Examples: 80 gives 80. -3 is not a Uint and 4294967295 exceeds INT_MAX, so both give
    // kDefaultVolume, 50. A string or a missing key also gives 50.
    const rapidjson::Value* value = Member(document, key);
    // A volume that fits an unsigned 32-bit number but not the record's signed one
    // is as unusable as a negative one.
    if (value && value->IsUint() && value->GetUint() <= static_cast<unsigned>(std::numeric_limits<int>::max()))
        return static_cast<int>(value->GetUint());
    return kDefaultVolume;
}

}  // namespace

QString AppDataFolder()
{
    // The trailing slash matters: SettingsPath and CreateSettingsFile append file names to it
    // without a separator.
    return platform::UserDataPath(QStringLiteral("qelo_student/"));
}

QString LogFolder()
{
    return platform::UserDataPath(QStringLiteral("qelo_student/log"));
}

std::string WideToNarrow(const QString& text)
{
    return text.toUtf8().toStdString();
}

bool AppDataFolderExists()
{
    // isDir is false both when nothing exists at the path and when a plain file has that name.
    return QFileInfo(AppDataFolder()).isDir();
}

bool MakeAppDataFolder()
{
    // The user data folder itself may be missing on a fresh account, so the whole
    // path is made. It holds the settings and the logs: the user's alone.
    if (!QDir().mkpath(AppDataFolder()))
        return false;
    // Sets owner-only rwx (0700); the function returns true whatever setPermissions reports.
    QFile::setPermissions(AppDataFolder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}

bool MakeLogFolder()
{
    // mkdir makes one level only, needs AppDataFolder to exist, and returns false when "log"
    // already exists.
    if (!QDir(AppDataFolder()).mkdir(QStringLiteral("log")))
        return false;
    QFile::setPermissions(LogFolder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}

void CreateSettingsFile(const QString& fileName)
{
    const QString path = AppDataFolder() + fileName;
    if (QFileInfo::exists(path)) {
        qDebug() << "exit";
        return;
    }
    QFile file(path);
    // NewOnly also fails if the file appears between the check above and this open, so an existing
    // file is never truncated.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::NewOnly)) {
        qDebug() << "Open file faild";
        return;
    }
    // The file is created with the default mode and narrowed afterwards; it closes empty when file
    // goes out of scope.
    file.setPermissions(kOwnerOnly);
}

void SaveAccountInfo(const QString& account, const QString& password, bool remember)
{
    // A password the user did not ask to remember is not kept at all.
    QByteArray protectedText;
    if (remember && !password.isEmpty()) {
        // The sealed bytes are base64-encoded so they fit in a JSON string. If protection fails,
        // the field stays empty but the account is still written.
        const std::optional<QByteArray> sealed = platform::DataProtection::Protect(password.toUtf8());
        if (sealed)
            protectedText = sealed->toBase64();
        else
            LOG(WARNING) << "settings: the password cannot be protected; it is not remembered";
    }
    const QByteArray accountText = account.toUtf8();

    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
    writer.StartObject();
    writer.Key("account");
    writer.String(accountText.constData(), static_cast<rapidjson::SizeType>(accountText.size()));
    writer.Key("psw_protected");
    writer.String(protectedText.constData(), static_cast<rapidjson::SizeType>(protectedText.size()));
    writer.Key("is_remember");
    writer.Bool(remember);
    writer.EndObject();
    WriteSettingsFile(kAccountFile, text);
}

AccountInfo LoadAccountInfo()
{
    AccountInfo info;
    rapidjson::Document document;
    rapidjson::ParseErrorCode error = rapidjson::kParseErrorNone;
    if (!ReadSettingsFile(kAccountFile, document, error))
        return info;
    if (error != rapidjson::kParseErrorNone) {
        LOG(WARNING) << "settings: " << kAccountFile << " does not parse (error " << static_cast<int>(error) << ")";
        ShowBox(QStringLiteral("账号错误"), ErrorNumberText(error));
    }
    if (const rapidjson::Value* account = Member(document, "account"); account && account->IsString())
        info.account = Utf8Text(*account);
    // If psw_protected is present but not a string, the password reads as empty; the plain psw is
    // consulted only when psw_protected is absent.
    if (const rapidjson::Value* protectedText = Member(document, "psw_protected")) {
        if (protectedText->IsString())
            info.password = UnprotectPassword(*protectedText);
    } else if (const rapidjson::Value* legacy = Member(document, "psw"); legacy && legacy->IsString()) {
        // Written by earlier versions, which kept the password in plain text.
        info.password = Utf8Text(*legacy);
    }
    // Only a JSON true counts; the string "true" or the number 1 reads as false.
    if (const rapidjson::Value* remember = Member(document, "is_remember"))
        info.is_remember = remember->IsTrue();
    info.ok = true;
    return info;
}

void SaveAudioVolume(int audioVolume, int micVolume)
{
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
    writer.StartObject();
    writer.Key("audio_volume");
    writer.Int(audioVolume);
    writer.Key("mic_volume");
    writer.Int(micVolume);
    writer.EndObject();
    WriteSettingsFile(kVolumeFile, text);
}

AudioVolumeInfo LoadAudioVolume()
{
    AudioVolumeInfo info;
    rapidjson::Document document;
    rapidjson::ParseErrorCode error = rapidjson::kParseErrorNone;
    if (!ReadSettingsFile(kVolumeFile, document, error))
        return info;
    // Unlike the account file, a damaged volume file returns at once, with ok false and the
    // defaults.
    if (error != rapidjson::kParseErrorNone) {
        LOG(WARNING) << "settings: " << kVolumeFile << " does not parse (error " << static_cast<int>(error) << ")";
        ShowBox(QStringLiteral("获取声音缓存失败"), ErrorNumberText(error));
        return info;
    }
    info.audio_volume = VolumeOf(document, "audio_volume");
    info.mic_volume = VolumeOf(document, "mic_volume");
    info.ok = true;
    return info;
}

void SetSettingsMessageBox(SettingsMessageBox showBox)
{
    MessageBoxFunction() = std::move(showBox);
}
