/*
 * Seals and opens small secrets with libsodium's secretbox under a per-user random key kept in a
 * file. Protect and Unprotect each load the key through LoadKey. LoadKey reads the file with
 * ReadKeyFile and, for Protect only, creates a missing file with CreateKeyFile. Key bytes live
 * only in the wiping Key type on the stack. The sealed layout is a format byte, a fresh nonce, and
 * then the secretbox output.
 */
#include "DataProtection.h"

#include "AppData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Sealed data: one format byte, the nonce, then the secretbox (MAC and cipher text).
constexpr unsigned char kFormat = 1;
// With libsodium's 24-byte nonce the header is 25 bytes, and the 16-byte MAC makes sealed data 41
// bytes longer than the plain text: 10 plain bytes seal to 51.
constexpr size_t kHeaderSize = 1 + crypto_secretbox_NONCEBYTES;

bool SodiumReady()
{
    // Evaluated once, by the first caller. A failure is remembered and warned about again on every
    // later call.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        qWarning("data protection: libsodium could not be initialised");
    return ready;
}

// Key bytes wiped when they go out of scope.
struct Key {
    unsigned char bytes[crypto_secretbox_KEYBYTES];
    // Zeroed when created and when destroyed, and not copyable, so the key bytes stay in this one
    // object and are wiped on every return path.
    Key() { sodium_memzero(bytes, sizeof bytes); }
    ~Key() { sodium_memzero(bytes, sizeof bytes); }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
};

bool ReadAll(int fd, unsigned char* out, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, out + done, size - done);
        // Interrupted reads are retried. End of file before size bytes counts as failure.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool WriteAll(int fd, const unsigned char* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

enum class ReadResult { Ok, Missing, Unusable };

// Reads the key file, refusing one that is not a regular file of ours, is readable
// or writable by others, or does not hold exactly one key.
ReadResult ReadKeyFile(const QByteArray& path, Key& key)
{
    // O_NOFOLLOW makes a symbolic link at the key path fail to open, which gives Unusable. Only
    // ENOENT means Missing.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return ReadResult::Missing;
        qWarning("data protection: the key file cannot be opened: %s", std::strerror(errno));
        return ReadResult::Unusable;
    }
    struct stat st;
    ReadResult result = ReadResult::Unusable;
    if (::fstat(fd, &st) != 0) {
        qWarning("data protection: the key file cannot be examined: %s", std::strerror(errno));
    } else if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        qWarning("data protection: the key file is not a regular file of the current user; not used");
    } else if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        qWarning("data protection: the key file is accessible to other users; not used");
    } else if (st.st_size != static_cast<off_t>(sizeof key.bytes)) {
        qWarning("data protection: the key file has the wrong size; not used");
    } else if (!ReadAll(fd, key.bytes, sizeof key.bytes)) {
        qWarning("data protection: the key file cannot be read");
    } else {
        result = ReadResult::Ok;
    }
    ::close(fd);
    return result;
}

// Creates the key file atomically: a new random key goes into a private temporary
// file that is then linked under the final name. link() never replaces an existing
// file, so when another process or thread got there first its key is used.
bool CreateKeyFile(const QString& keyPath, Key& key)
{
    const QString folder = QFileInfo(keyPath).absolutePath();
    // A folder made here is set owner-only; a folder that already exists keeps its permissions.
    if (!QDir(folder).exists()) {
        if (!QDir().mkpath(folder)) {
            qWarning("data protection: the key folder cannot be created");
            return false;
        }
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QByteArray temp = QFile::encodeName(folder + QStringLiteral("/.data_protection.key.XXXXXX"));
    // The XXXXXX suffix becomes a unique name, so concurrent creators never share a temporary
    // file.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // created with mode 0600
    if (fd < 0) {
        qWarning("data protection: the key file cannot be created: %s", std::strerror(errno));
        return false;
    }
    Key fresh;
    randombytes_buf(fresh.bytes, sizeof fresh.bytes);
    // fsync runs before the link, so the key bytes are on disk before the file gets its final
    // name.
    const bool written =
        ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && WriteAll(fd, fresh.bytes, sizeof fresh.bytes) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written) {
        qWarning("data protection: the key file cannot be written");
        ::unlink(temp.constData());
        return false;
    }
    const QByteArray path = QFile::encodeName(keyPath);
    const int linked = ::link(temp.constData(), path.constData());
    // errno is saved first, because the unlink below can overwrite it.
    const int linkError = errno;
    ::unlink(temp.constData());
    if (linked == 0) {
        std::memcpy(key.bytes, fresh.bytes, sizeof key.bytes);
        return true;
    }
    // Another creator linked first, so its key is read back. If that file is unusable, this call
    // fails.
    if (linkError == EEXIST)
        return ReadKeyFile(path, key) == ReadResult::Ok;
    qWarning("data protection: the key file cannot be put in place: %s", std::strerror(linkError));
    return false;
}

bool LoadKey(bool createWhenMissing, Key& key)
{
    const QString keyPath = DataProtection::KeyFilePath();
    switch (ReadKeyFile(QFile::encodeName(keyPath), key)) {
    case ReadResult::Ok:
        return true;
    case ReadResult::Unusable:
        // An unusable key file is never replaced by a new key, so data already sealed under it is
        // not made unreadable.
        return false;
    case ReadResult::Missing:
        break;
    }
    return createWhenMissing && CreateKeyFile(keyPath, key);
}

}  // namespace

QString DataProtection::KeyFilePath()
{
    return UserDataPath(QStringLiteral("classvue/data_protection.key"));
}

std::optional<QByteArray> DataProtection::Protect(const QByteArray& plain)
{
    if (!SodiumReady())
        return std::nullopt;
    Key key;
    if (!LoadKey(true, key))
        return std::nullopt;
    QByteArray sealed(static_cast<int>(kHeaderSize + crypto_secretbox_MACBYTES) + plain.size(), '\0');
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    out[0] = kFormat;
    unsigned char* nonce = out + 1;
    // A fresh random nonce on each call means sealing the same plain text twice gives different
    // output.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    if (crypto_secretbox_easy(out + kHeaderSize, reinterpret_cast<const unsigned char*>(plain.constData()),
                              static_cast<unsigned long long>(plain.size()), nonce, key.bytes) != 0)
        return std::nullopt;
    return sealed;
}

std::optional<QByteArray> DataProtection::Unprotect(const QByteArray& sealed)
{
    if (!SodiumReady())
        return std::nullopt;
    const size_t size = static_cast<size_t>(sealed.size());
    // Anything shorter than the header plus the MAC cannot hold a box. The check comes before
    // in[0] is read, so empty input stops here.
    if (size < kHeaderSize + crypto_secretbox_MACBYTES)
        return std::nullopt;
    const auto* in = reinterpret_cast<const unsigned char*>(sealed.constData());
    if (in[0] != kFormat)
        return std::nullopt;
    Key key;
    // Passing false means a missing key file makes Unprotect fail instead of creating a key.
    if (!LoadKey(false, key))
        return std::nullopt;
    const size_t boxSize = size - kHeaderSize;
    // The plain length is the box minus the MAC: a 51-byte sealed input gives a 50-byte box and 10
    // plain bytes.
    QByteArray plain(static_cast<int>(boxSize - crypto_secretbox_MACBYTES), '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), in + kHeaderSize, boxSize, in + 1,
                                   key.bytes) != 0) {
        // When authentication fails, the output buffer is wiped before it is dropped.
        sodium_memzero(plain.data(), static_cast<size_t>(plain.size()));
        return std::nullopt;
    }
    return plain;
}

}  // namespace platform
