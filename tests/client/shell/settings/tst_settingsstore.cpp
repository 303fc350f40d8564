/*
 * Exercises the settings store on a fresh temporary user data folder per test: where its folders
 * lie and with what permissions, how the account and volume files are written, and how leniently
 * they are read back. init points XDG_DATA_HOME at a new QTemporaryDir and installs a message-box
 * hook that only records each box in boxes_. Tests can therefore tell a silent fallback to
 * defaults from a reported damaged file by the count and text of recorded boxes. cleanup removes
 * the hook before deleting the folder, so the lambda holding this is never called after the test
 * is gone.
 */
#include "SettingsStore.h"

#include <QtTest>

#include <memory>
#include <sys/stat.h>

namespace {

// One message box as the hook received it; the tests compare title and text separately.
struct Box {
    QString title;
    QString text;
};

// Keeps only the permission bits, since 07777 masks off the file-type bits of st_mode. A failed
// stat gives all bits set, which never equals 0600 or 0700, so a missing path fails the comparison
// instead of passing by chance.
mode_t ModeOf(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return static_cast<mode_t>(-1);
    return st.st_mode & 07777;
}

// The "<missing>" marker keeps a missing file apart from an existing empty one, which reads as an
// empty QByteArray.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Truncate makes the new contents replace the file whole, so no tail of a longer earlier file is
// left for the loader to see.
void WriteFile(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(contents), qint64(contents.size()));
}

// AppDataFolder ends in a slash, as foldersLieUnderUserData checks, so the file name is appended
// directly.
QString AccountPath()
{
    return AppDataFolder() + QStringLiteral("account_info.json");
}
QString VolumePath()
{
    return AppDataFolder() + QStringLiteral("audio_volume.json");
}

}  // namespace

class TestSettingsStore : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void foldersLieUnderUserData();
    void folderOperations();
    void wideToNarrowIsUtf8();
    void createSettingsFileKeepsExistingFile();

    void unopenableFilesReadAsDefaultsWithoutBox_data();
    void unopenableFilesReadAsDefaultsWithoutBox();
    void accountRoundTrip_data();
    void accountRoundTrip();
    void accountFileIsCompactInMemberOrder();
    void rememberedPasswordIsNotStoredInClear();
    void legacyPlainPasswordIsReadAndReplaced();
    void accountFileOfAnotherUserGivesEmptyPassword();
    void accountReadingIsLenient_data();
    void accountReadingIsLenient();

    void volumeFileIsCompactInMemberOrder();
    void volumeReading_data();
    void volumeReading();
    void damagedVolumeFileShowsBoxOnEveryRead();

    void filesArePrivateAndReplacedWhole();

private:
    // Recreated for every test and every data row, so no file carries over from one case to the
    // next.
    std::unique_ptr<QTemporaryDir> dir_;
    // Filled by the hook installed in init, in the order the store raises its boxes.
    QList<Box> boxes_;
};

void TestSettingsStore::init()
{
    // QtTest calls init before each data row too, so boxes_ starts empty and the folder holds no
    // settings file in every case.
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    // The store derives its folders from this variable, so everything it writes lands in the
    // temporary folder.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir_->path()));
    boxes_.clear();
    SetSettingsMessageBox([this](const QString& title, const QString& text) { boxes_.append({title, text}); });
    // Later saves write straight into AppDataFolder, which has to exist first.
    QVERIFY(MakeAppDataFolder());
}

void TestSettingsStore::cleanup()
{
    // The hook captures this; clearing it first leaves no callback into a finished test.
    SetSettingsMessageBox(nullptr);
    dir_.reset();
}

void TestSettingsStore::foldersLieUnderUserData()
{
    // AppDataFolder carries a trailing slash and LogFolder none, so both forms are compared
    // exactly.
    QCOMPARE(AppDataFolder(), dir_->path() + QStringLiteral("/qelo_student/"));
    QCOMPARE(LogFolder(), dir_->path() + QStringLiteral("/qelo_student/log"));
}

void TestSettingsStore::folderOperations()
{
    // "/share" is never created, so the user data folder itself is missing at the start of this
    // test.
    QTemporaryDir fresh;
    // The user data folder itself does not exist yet on a fresh account.
    qputenv("XDG_DATA_HOME", QFile::encodeName(fresh.path() + QStringLiteral("/share")));
    QVERIFY(!AppDataFolderExists());
    // Without the application folder, MakeLogFolder fails rather than creating the missing
    // parents, whereas MakeAppDataFolder on the next line creates the missing user data folder as
    // well.
    QVERIFY(!MakeLogFolder());
    QVERIFY(MakeAppDataFolder());
    QVERIFY(AppDataFolderExists());
    QCOMPARE(ModeOf(AppDataFolder()), mode_t(0700));  // settings and logs are the user's alone
    QVERIFY(MakeLogFolder());
    QVERIFY(QFileInfo(LogFolder()).isDir());
    QCOMPARE(ModeOf(LogFolder()), mode_t(0700));  // the log is the user's alone
}

void TestSettingsStore::wideToNarrowIsUtf8()
{
    // The path need not exist; only the conversion is compared, byte for byte, with Qt's UTF-8
    // encoding.
    const QString path = QStringLiteral("/tmp/学生/account_info.json");
    QCOMPARE(QByteArray::fromStdString(WideToNarrow(path)), path.toUtf8());
}

void TestSettingsStore::createSettingsFileKeepsExistingFile()
{
    // On a missing file it creates an empty one with mode 0600.
    CreateSettingsFile(QStringLiteral("audio_volume.json"));
    QCOMPARE(ReadFile(VolumePath()), QByteArray());
    QCOMPARE(ModeOf(VolumePath()), mode_t(0600));

    WriteFile(VolumePath(), "{\"audio_volume\":70,\"mic_volume\":60}");
    // ignoreMessage also fails the test if "exit" is never logged, so this asserts that the second
    // call takes the path for an existing file and leaves its contents alone.
    QTest::ignoreMessage(QtDebugMsg, "exit");
    CreateSettingsFile(QStringLiteral("audio_volume.json"));
    QCOMPARE(ReadFile(VolumePath()), QByteArray("{\"audio_volume\":70,\"mic_volume\":60}"));
}

void TestSettingsStore::unopenableFilesReadAsDefaultsWithoutBox_data()
{
    QTest::addColumn<bool>("folderInPlace");
    QTest::newRow("missing") << false;
    // A folder of the file's name opens but cannot be read: no file, not a damaged one.
    QTest::newRow("folder of that name") << true;
}

void TestSettingsStore::unopenableFilesReadAsDefaultsWithoutBox()
{
    QFETCH(bool, folderInPlace);
    if (folderInPlace) {
        // The first path is the same as AccountPath(); a folder there is opened without error, but
        // reading it gives nothing.
        QVERIFY(QDir().mkpath(AppDataFolder() + QStringLiteral("account_info.json")));
        QVERIFY(QDir().mkpath(VolumePath()));
    }
    // Neither case raises a box, and ok stays false with both volumes at the default 50.
    const AccountInfo account = LoadAccountInfo();
    QVERIFY(!account.ok);
    QVERIFY(!account.is_remember);
    QVERIFY(account.account.isEmpty());
    QVERIFY(account.password.isEmpty());
    const AudioVolumeInfo volume = LoadAudioVolume();
    QVERIFY(!volume.ok);
    QCOMPARE(volume.audio_volume, 50);
    QCOMPARE(volume.mic_volume, 50);
    QVERIFY(boxes_.isEmpty());
}

void TestSettingsStore::accountRoundTrip_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("remember");
    QTest::addColumn<QString>("expectedPassword");
    // A space and a double quote check that the password survives JSON escaping and the protection
    // round trip.
    QTest::newRow("remembered") << QStringLiteral("13800000000") << QStringLiteral("pa ss\"word") << true
                                << QStringLiteral("pa ss\"word");
    QTest::newRow("remembered utf-8") << QStringLiteral("学生01") << QStringLiteral("密码") << true
                                      << QStringLiteral("密码");
    // With remember off, the password given to SaveAccountInfo is dropped, so the load returns an
    // empty one.
    QTest::newRow("not remembered stores no password")
        << QStringLiteral("13800000000") << QStringLiteral("secret") << false << QString();
    QTest::newRow("empty password") << QStringLiteral("13800000000") << QString() << true << QString();
    QTest::newRow("first-run defaults") << QString() << QString() << false << QString();
}

void TestSettingsStore::accountRoundTrip()
{
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(bool, remember);
    QFETCH(QString, expectedPassword);
    SaveAccountInfo(account, password, remember);
    const AccountInfo info = LoadAccountInfo();
    // ok is true whenever the file was read, even when every field is empty.
    QVERIFY(info.ok);
    QCOMPARE(info.account, account);
    QCOMPARE(info.password, expectedPassword);
    QCOMPARE(info.is_remember, remember);
    QVERIFY(boxes_.isEmpty());
}

void TestSettingsStore::accountFileIsCompactInMemberOrder()
{
    // Members are written in the order account, psw_protected, is_remember, without spaces, and
    // psw_protected is the empty string when nothing is remembered.
    SaveAccountInfo(QStringLiteral("13800000000"), QStringLiteral("secret"), false);
    QCOMPARE(ReadFile(AccountPath()),
             QByteArray("{\"account\":\"13800000000\",\"psw_protected\":\"\",\"is_remember\":false}"));
    SaveAccountInfo(QStringLiteral("学生"), QString(), true);
    QCOMPARE(ReadFile(AccountPath()),
             QStringLiteral("{\"account\":\"学生\",\"psw_protected\":\"\",\"is_remember\":true}").toUtf8());
}

void TestSettingsStore::rememberedPasswordIsNotStoredInClear()
{
    SaveAccountInfo(QStringLiteral("13800000000"), QStringLiteral("secret-pw"), true);
    const QByteArray text = ReadFile(AccountPath());
    // psw_protected must hold only base64 characters with optional '=' padding, and at least one
    // character, since a password was remembered.
    const QRegularExpression form(QStringLiteral(
        "^\\{\"account\":\"13800000000\",\"psw_protected\":\"([A-Za-z0-9+/]+=*)\",\"is_remember\":true\\}$"));
    const QRegularExpressionMatch match = form.match(QString::fromUtf8(text));
    QVERIFY2(match.hasMatch(), text.constData());
    QVERIFY(!text.contains("secret-pw"));
    // Decoding the base64 does not reveal the password either, so the field is not just the
    // password in base64.
    QVERIFY(!QByteArray::fromBase64(match.captured(1).toLatin1()).contains("secret-pw"));
}

void TestSettingsStore::legacyPlainPasswordIsReadAndReplaced()
{
    // An older file holds the password in clear under "psw"; the loader still accepts it.
    WriteFile(AccountPath(), "{\"account\":\"13800000000\",\"psw\":\"old-pw\",\"is_remember\":true}");
    AccountInfo info = LoadAccountInfo();
    QVERIFY(info.ok);
    QCOMPARE(info.account, QStringLiteral("13800000000"));
    QCOMPARE(info.password, QStringLiteral("old-pw"));
    QVERIFY(info.is_remember);

    // A save then writes the protected form, drops "psw" and the clear text, and the next load
    // still returns the same password.
    SaveAccountInfo(info.account, info.password, info.is_remember);
    const QByteArray text = ReadFile(AccountPath());
    QVERIFY(text.contains("\"psw_protected\":\""));
    QVERIFY(!text.contains("\"psw\""));
    QVERIFY(!text.contains("old-pw"));
    info = LoadAccountInfo();
    QCOMPARE(info.password, QStringLiteral("old-pw"));
}

void TestSettingsStore::accountFileOfAnotherUserGivesEmptyPassword()
{
    SaveAccountInfo(QStringLiteral("13800000000"), QStringLiteral("secret"), true);
    const QByteArray copied = ReadFile(AccountPath());

    // A second user data folder stands in for another account on the same machine.
    QTemporaryDir otherUser;
    qputenv("XDG_DATA_HOME", QFile::encodeName(otherUser.path()));
    QVERIFY(MakeAppDataFolder());
    WriteFile(AccountPath(), copied);
    // The copied file keeps its account and remember flag, but the protected password cannot be
    // recovered there, so it reads as empty, with ok true and no box.
    AccountInfo info = LoadAccountInfo();  // this user has no key at all
    QVERIFY(info.ok);
    QCOMPARE(info.account, QStringLiteral("13800000000"));
    QVERIFY(info.is_remember);
    QVERIFY(info.password.isEmpty());

    // The save gives this user a key of their own; the copied protected password still does not
    // decode with it.
    SaveAccountInfo(QStringLiteral("other"), QStringLiteral("theirs"), true);  // now with a key of their own
    WriteFile(AccountPath(), copied);
    info = LoadAccountInfo();
    QCOMPARE(info.account, QStringLiteral("13800000000"));
    QVERIFY(info.password.isEmpty());
    QVERIFY(boxes_.isEmpty());
}

void TestSettingsStore::accountReadingIsLenient_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("remember");
    QTest::addColumn<QString>("boxText");  // empty: no box

    // Only the JSON literal true counts for is_remember; the number 1 and the string "true" both
    // read as false.
    QTest::newRow("is_remember 1 is not true") << QByteArray("{\"account\":\"a\",\"is_remember\":1}") << "a"
                                               << "" << false << "";
    QTest::newRow("is_remember text is not true") << QByteArray("{\"is_remember\":\"true\"}") << ""
                                                  << "" << false << "";
    // A number in place of the account string is ignored, while the other members are still read.
    QTest::newRow("account not a string") << QByteArray("{\"account\":13800000000,\"is_remember\":true}") << ""
                                          << "" << true << "";
    // Once psw_protected is present, the legacy "psw" is no longer consulted, whatever its type or
    // value.
    QTest::newRow("psw_protected present but not a string hides psw")
        << QByteArray("{\"psw_protected\":5,\"psw\":\"x\"}") << ""
        << "" << false << "";
    QTest::newRow("empty psw_protected hides psw") << QByteArray("{\"psw_protected\":\"\",\"psw\":\"x\"}") << ""
                                                   << "" << false << "";
    // Invalid base64 and base64 that does not unprotect both give an empty password, without a
    // box.
    QTest::newRow("psw_protected not base64") << QByteArray("{\"psw_protected\":\"!!not base64!!\"}") << ""
                                              << "" << false << "";
    QTest::newRow("psw_protected garbage") << QByteArray("{\"psw_protected\":\"AAAA\"}") << ""
                                           << "" << false << "";
    QTest::newRow("legacy psw not a string") << QByteArray("{\"psw\":123}") << ""
                                             << "" << false << "";
    // Valid JSON whose root is not an object gives all defaults, yet ok is true and no box
    // appears.
    QTest::newRow("not an object") << QByteArray("[\"a\",\"b\"]") << ""
                                   << "" << false << "";
    // rapidjson code 1 is an empty document.
    QTest::newRow("empty file") << QByteArray() << ""
                                << "" << false << QStringLiteral(" 错误码1");
    // rapidjson code 6 is an object missing a comma or closing brace, here after "a".
    QTest::newRow("cut short") << QByteArray("{\"account\":\"a\"") << ""
                               << "" << false << QStringLiteral(" 错误码6");
    // rapidjson code 2 is text after the single root value.
    QTest::newRow("trailing garbage") << QByteArray("{\"account\":\"a\",\"is_remember\":true} x") << ""
                                      << "" << false << QStringLiteral(" 错误码2");
    // Refused before the parser sees it, with rapidjson's code for a parse it stopped.
    QTest::newRow("deeply nested") << QByteArray(200000, '[') << ""
                                   << "" << false << QStringLiteral(" 错误码16");
    // Whitespace alone would reach the parser as an empty document and give code 1; code 16 shows
    // the size check runs before parsing.
    QTest::newRow("larger than a settings file") << QByteArray(2 * 1024 * 1024, ' ') << ""
                                                 << "" << false << QStringLiteral(" 错误码16");
}

void TestSettingsStore::accountReadingIsLenient()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(bool, remember);
    QFETCH(QString, boxText);
    WriteFile(AccountPath(), contents);
    const AccountInfo info = LoadAccountInfo();
    // For the account file ok is true even when a box reports damage, unlike the volume file,
    // which reports ok false for an empty file.
    QVERIFY(info.ok);
    QCOMPARE(info.account, account);
    QCOMPARE(info.password, password);
    QCOMPARE(info.is_remember, remember);
    if (boxText.isEmpty()) {
        QCOMPARE(boxes_.size(), 0);
    } else {
        QCOMPARE(boxes_.size(), 1);
        // Every account-file box carries the same title; only the code in the text differs.
        QCOMPARE(boxes_[0].title, QStringLiteral("账号错误"));
        QCOMPARE(boxes_[0].text, boxText);
    }
}

void TestSettingsStore::volumeFileIsCompactInMemberOrder()
{
    // Written compact, audio_volume first, then mic_volume.
    SaveAudioVolume(80, 30);
    QCOMPARE(ReadFile(VolumePath()), QByteArray("{\"audio_volume\":80,\"mic_volume\":30}"));
    const AudioVolumeInfo info = LoadAudioVolume();
    QVERIFY(info.ok);
    QCOMPARE(info.audio_volume, 80);
    QCOMPARE(info.mic_volume, 30);
}

void TestSettingsStore::volumeReading_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<int>("audio");
    QTest::addColumn<int>("mic");
    QTest::newRow("both given") << QByteArray("{\"audio_volume\":80,\"mic_volume\":20}") << 80 << 20;
    // Zero is accepted as a volume, not treated as missing.
    QTest::newRow("zero is a volume") << QByteArray("{\"audio_volume\":0,\"mic_volume\":100}") << 0 << 100;
    // Each member falls back to 50 on its own, so the valid mic_volume is still kept.
    QTest::newRow("negative") << QByteArray("{\"audio_volume\":-5,\"mic_volume\":80}") << 50 << 80;
    QTest::newRow("text") << QByteArray("{\"audio_volume\":80,\"mic_volume\":\"80\"}") << 80 << 50;
    // Only integers are accepted: even 30.0 is refused, like 30.5.
    QTest::newRow("fraction") << QByteArray("{\"audio_volume\":30.5,\"mic_volume\":30.0}") << 50 << 50;
    QTest::newRow("boolean and null") << QByteArray("{\"audio_volume\":true,\"mic_volume\":null}") << 50 << 50;
    QTest::newRow("missing") << QByteArray("{\"mic_volume\":10}") << 50 << 10;
    // Both values exceed a signed 32-bit int, so both fall back to 50 instead of wrapping.
    QTest::newRow("beyond 32 bits signed")
        << QByteArray("{\"audio_volume\":3000000000,\"mic_volume\":5000000000}") << 50 << 50;
    QTest::newRow("member order does not matter") << QByteArray("{\"mic_volume\":1,\"audio_volume\":2}") << 2 << 1;
    // An array root gives both defaults with ok true and no box, as with the account file.
    QTest::newRow("not an object") << QByteArray("[80,20]") << 50 << 50;
}

void TestSettingsStore::volumeReading()
{
    QFETCH(QByteArray, contents);
    QFETCH(int, audio);
    QFETCH(int, mic);
    WriteFile(VolumePath(), contents);
    const AudioVolumeInfo info = LoadAudioVolume();
    QVERIFY(info.ok);
    QCOMPARE(info.audio_volume, audio);
    QCOMPARE(info.mic_volume, mic);
    QVERIFY(boxes_.isEmpty());
}

void TestSettingsStore::damagedVolumeFileShowsBoxOnEveryRead()
{
    // CreateSettingsFile leaves an empty file, which rapidjson reports as code 1.
    CreateSettingsFile(QStringLiteral("audio_volume.json"));  // empty: the document is empty
    // The second pass shows the box is raised on every read, with no state kept between loads.
    for (int read = 1; read <= 2; ++read) {
        const AudioVolumeInfo info = LoadAudioVolume();
        QVERIFY(!info.ok);
        QCOMPARE(info.audio_volume, 50);
        QCOMPARE(info.mic_volume, 50);
        QCOMPARE(boxes_.size(), read);
        QCOMPARE(boxes_.last().title, QStringLiteral("获取声音缓存失败"));
        QCOMPARE(boxes_.last().text, QStringLiteral(" 错误码1"));
    }
    // Loading never rewrites the damaged file; it stays empty.
    QCOMPARE(ReadFile(VolumePath()), QByteArray());
}

void TestSettingsStore::filesArePrivateAndReplacedWhole()
{
    // An older file readable by everyone becomes private with the next save.
    WriteFile(AccountPath(), "{\"account\":\"a\",\"psw\":\"old\",\"is_remember\":true}");
    // Mode 0644: readable by group and others.
    QVERIFY(QFile::setPermissions(AccountPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ReadGroup | QFileDevice::ReadOther));
    // With a zero umask nothing is masked off, so a resulting 0600 proves the store sets the mode
    // itself, for the rewritten account file as well as the new volume file.
    const mode_t previous = ::umask(0);
    SaveAccountInfo(QStringLiteral("a"), QStringLiteral("pw"), true);
    SaveAudioVolume(50, 50);
    ::umask(previous);
    QCOMPARE(ModeOf(AccountPath()), mode_t(0600));
    QCOMPARE(ModeOf(VolumePath()), mode_t(0600));
    // Written through a temporary file that is renamed: no leftovers, nothing else.
    QDir folder(AppDataFolder());
    // Hidden is included so a leftover temporary file with a leading dot would also show up.
    QStringList names = folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    names.sort();
    QCOMPARE(names, (QStringList{QStringLiteral("account_info.json"), QStringLiteral("audio_volume.json")}));
}

QTEST_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"
