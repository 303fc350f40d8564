/*
 * Exercises DataProtection's Protect and Unprotect, which seal and open bytes with a per-user key
 * file found under XDG_DATA_HOME. init points XDG_DATA_HOME at a fresh temporary directory before
 * each test function and cleanup deletes it, so each test starts with no key. Tests that need
 * another user's folder switch through useDataFolder and may switch back. The cases cover the
 * round trip, the key's location, mode and size, refusal of damaged data and of unsuitable key
 * files, and concurrent first use.
 */
#include "DataProtection.h"

#include <QtTest>

#include <memory>
#include <sys/stat.h>
#include <thread>
#include <vector>

using platform::DataProtection;

namespace {

// Returns (mode_t)-1 when stat fails, a value that never equals an expected mode.
mode_t ModeOf(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return static_cast<mode_t>(-1);
    return st.st_mode & 07777;
}

}  // namespace

class TestDataProtection : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void roundTrip_data();
    void roundTrip();
    void keyFileIsPrivateEvenWithOpenUmask();
    void keyFileIsKeptAcrossCalls();
    void otherUsersKeyDoesNotUnprotect();
    void unprotectWithoutKeyCreatesNone();
    void damagedDataDoesNotUnprotect_data();
    void damagedDataDoesNotUnprotect();
    void keyFileOpenToOthersIsRefused();
    void keyFileOfWrongSizeIsRefusedAndKept();
    void concurrentFirstUseAgreesOnOneKey();

private:
    // encodeName gives the path in the file system's encoding, as the code reading XDG_DATA_HOME
    // would see it.
    void useDataFolder(QTemporaryDir& dir) { qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path())); }
    // Recreated by init for each test function; the reset in cleanup deletes the folder and any
    // key in it.
    std::unique_ptr<QTemporaryDir> dir_;
};

void TestDataProtection::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    useDataFolder(*dir_);
}

void TestDataProtection::cleanup()
{
    dir_.reset();
}

void TestDataProtection::roundTrip_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("ascii password") << QByteArray("s3cret!");
    QTest::newRow("utf-8 password") << QStringLiteral("密码ab12").toUtf8();
    // The explicit length keeps the zero bytes that a C string would stop at.
    QTest::newRow("binary with zero bytes") << QByteArray("\0\1\2\0\xff", 5);
    QTest::newRow("64 KiB") << QByteArray(64 * 1024, 'x');
}

void TestDataProtection::roundTrip()
{
    QFETCH(QByteArray, plain);
    const std::optional<QByteArray> sealed = DataProtection::Protect(plain);
    QVERIFY(sealed.has_value());
    // An empty array is contained in any array, so the check applies only when there is plain
    // text.
    if (!plain.isEmpty())
        QVERIFY(!sealed->contains(plain));
    const std::optional<QByteArray> opened = DataProtection::Unprotect(*sealed);
    QVERIFY(opened.has_value());
    QCOMPARE(*opened, plain);
}

void TestDataProtection::keyFileIsPrivateEvenWithOpenUmask()
{
    // With umask 0, any mode left to default creation would come out open to all. The previous
    // umask is restored straight after the one call.
    const mode_t previous = ::umask(0);
    const std::optional<QByteArray> sealed = DataProtection::Protect("pw");
    ::umask(previous);
    QVERIFY(sealed.has_value());
    const QString keyPath = DataProtection::KeyFilePath();
    QCOMPARE(keyPath, dir_->path() + QStringLiteral("/classvue/data_protection.key"));
    QCOMPARE(ModeOf(keyPath), mode_t(0600));
    QCOMPARE(ModeOf(QFileInfo(keyPath).absolutePath()), mode_t(0700));
    // The key file holds 32 bytes.
    QCOMPARE(QFileInfo(keyPath).size(), qint64(32));
    // Nothing but the key is left in its folder (no temporary files).
    QCOMPARE(QDir(QFileInfo(keyPath).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("data_protection.key")});
}

void TestDataProtection::keyFileIsKeptAcrossCalls()
{
    const std::optional<QByteArray> first = DataProtection::Protect("one");
    QVERIFY(first.has_value());
    QFile keyFile(DataProtection::KeyFilePath());
    QVERIFY(keyFile.open(QIODevice::ReadOnly));
    const QByteArray key = keyFile.readAll();
    keyFile.close();
    const std::optional<QByteArray> second = DataProtection::Protect("one");
    QVERIFY(second.has_value());
    // The same plain text sealed twice gives different output, while the key file's bytes stay
    // unchanged.
    QVERIFY(*first != *second);  // fresh nonce every time
    QVERIFY(keyFile.open(QIODevice::ReadOnly));
    QCOMPARE(keyFile.readAll(), key);
    QCOMPARE(DataProtection::Unprotect(*first).value_or("failed"), QByteArray("one"));
}

// Changing XDG_DATA_HOME changes which key file is used. Data sealed under one key must not open
// under another, and opens again once the first folder is back.
void TestDataProtection::otherUsersKeyDoesNotUnprotect()
{
    const std::optional<QByteArray> sealed = DataProtection::Protect("password");
    QVERIFY(sealed.has_value());

    QTemporaryDir otherUser;
    useDataFolder(otherUser);
    QVERIFY(DataProtection::Protect("theirs").has_value());  // the other user has a key of their own
    QVERIFY(!DataProtection::Unprotect(*sealed).has_value());

    useDataFolder(*dir_);
    QCOMPARE(DataProtection::Unprotect(*sealed).value_or("failed"), QByteArray("password"));
}

void TestDataProtection::unprotectWithoutKeyCreatesNone()
{
    const std::optional<QByteArray> sealed = DataProtection::Protect("password");
    QVERIFY(sealed.has_value());
    QTemporaryDir fresh;
    useDataFolder(fresh);
    QVERIFY(!DataProtection::Unprotect(*sealed).has_value());
    // Unprotect with no key fails without creating a key file.
    QVERIFY(!QFileInfo::exists(DataProtection::KeyFilePath()));
}

void TestDataProtection::damagedDataDoesNotUnprotect_data()
{
    // Sealed "password" is 1 format byte + 24 nonce + 16 MAC + 8 cipher text = 49 bytes.
    QTest::addColumn<int>("flipAt");     // byte to alter, -1 for none
    QTest::addColumn<int>("keepBytes");  // bytes kept, -1 for all
    QTest::addColumn<QByteArray>("append");
    QTest::newRow("format byte altered") << 0 << -1 << QByteArray();
    // Offsets follow the layout above: the nonce spans 1 to 24, the MAC 25 to 40 and the cipher
    // text 41 to 48. Keeping 41 bytes leaves a whole header with no cipher text.
    QTest::newRow("nonce altered") << 5 << -1 << QByteArray();
    QTest::newRow("mac altered") << 30 << -1 << QByteArray();
    QTest::newRow("cipher text altered") << 45 << -1 << QByteArray();
    QTest::newRow("last byte altered") << 48 << -1 << QByteArray();
    QTest::newRow("one byte short") << -1 << 48 << QByteArray();
    QTest::newRow("cipher text cut off") << -1 << 41 << QByteArray();
    QTest::newRow("shorter than a header") << -1 << 10 << QByteArray();
    QTest::newRow("format byte only") << -1 << 1 << QByteArray();
    QTest::newRow("empty") << -1 << 0 << QByteArray();
    QTest::newRow("byte appended") << -1 << -1 << QByteArray("x");
}

void TestDataProtection::damagedDataDoesNotUnprotect()
{
    QFETCH(int, flipAt);
    QFETCH(int, keepBytes);
    QFETCH(QByteArray, append);
    std::optional<QByteArray> sealed = DataProtection::Protect("password");
    QVERIFY(sealed.has_value());
    // The 49 in the layout comment is checked here, so the offsets in the rows stay meaningful.
    QCOMPARE(sealed->size(), 49);
    QByteArray damaged = *sealed;
    // XOR with 0x01 flips the lowest bit, so the byte always changes.
    if (flipAt >= 0)
        damaged[flipAt] = static_cast<char>(damaged[flipAt] ^ 0x01);
    if (keepBytes >= 0)
        damaged.truncate(keepBytes);
    damaged.append(append);
    QVERIFY(!DataProtection::Unprotect(damaged).has_value());
}

void TestDataProtection::keyFileOpenToOthersIsRefused()
{
    const std::optional<QByteArray> sealed = DataProtection::Protect("password");
    QVERIFY(sealed.has_value());
    QVERIFY(QFile::setPermissions(DataProtection::KeyFilePath(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
    // Each ignoreMessage covers one expected warning, and the test fails if that warning is not
    // emitted. So both Unprotect and Protect must warn once each.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("accessible to other users"));
    QVERIFY(!DataProtection::Unprotect(*sealed).has_value());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("accessible to other users"));
    // Protect refuses as well, so nothing new is sealed with a key others can read.
    QVERIFY(!DataProtection::Protect("new").has_value());
}

void TestDataProtection::keyFileOfWrongSizeIsRefusedAndKept()
{
    const QString keyPath = DataProtection::KeyFilePath();
    QVERIFY(QDir().mkpath(QFileInfo(keyPath).absolutePath()));
    QFile keyFile(keyPath);
    QVERIFY(keyFile.open(QIODevice::WriteOnly));
    keyFile.write("short");
    keyFile.close();
    // Owner-only mode means the refusal comes from the size check, not the mode check. The later
    // read shows the file was not replaced.
    QVERIFY(keyFile.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("wrong size"));
    QVERIFY(!DataProtection::Protect("password").has_value());
    QVERIFY(keyFile.open(QIODevice::ReadOnly));
    QCOMPARE(keyFile.readAll(), QByteArray("short"));
}

// Eight threads call Protect on a folder with no key yet. Each result must open with the key left
// on disk, which fails if two threads wrote different keys.
void TestDataProtection::concurrentFirstUseAgreesOnOneKey()
{
    constexpr int kThreads = 8;
    std::vector<std::optional<QByteArray>> results(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&results, i] { results[i] = DataProtection::Protect(QByteArray::number(i)); });
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < kThreads; ++i) {
        QVERIFY(results[i].has_value());
        QCOMPARE(DataProtection::Unprotect(*results[i]).value_or("failed"), QByteArray::number(i));
    }
}

QTEST_GUILESS_MAIN(TestDataProtection)
#include "tst_dataprotection.moc"
