// The settings file beside the library, the engine settings made from it, and the
// command-line hook.

#include "SlatrixApp.h"
#include "SlatrixModule.h"
#include "SlatrixSettings.h"
#include "SlatrixStartup.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Parses the text and builds settings from the result; text that does not parse yields settings
// for which Exists() is false.
SlatrixSettings FromText(const QByteArray& text)
{
    return SlatrixSettings(SlatrixSettings::Parse(text.toStdString()));
}

// Builds an app from the settings and a command line that already holds the switch "first", then
// runs the app's command-line hook on it. The test rows expect the settings' command_lines entries
// to come after --first, in their file order.
QStringList Arguments(const SlatrixSettings& settings)
{
    CefRefPtr<SlatrixApp> app = new SlatrixApp(settings);
    CefRefPtr<CefCommandLine> commandLine = CefCommandLine::CreateCommandLine();
    commandLine->AppendSwitch("first");
    app->OnBeforeCommandLineProcessing(CefString(), commandLine);
    std::vector<CefString> argv;
    commandLine->GetArgv(argv);
    QStringList result;
    for (const CefString& argument : argv)
        result << QString::fromStdString(argument.ToString());
    return result;
}

}  // namespace

class TestSettings : public QObject {
    Q_OBJECT

private slots:
    // Exists is true only for a JSON object; arrays, bare numbers, broken JSON, comments and empty
    // text all read as absent. Each Has... getter reports whether a key is present regardless of
    // its type, while the value getter reads empty or false when the type is wrong. Keys are
    // matched as spelt, "histroy" included.
    void keys_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("hasLogFile");
        QTest::addColumn<QString>("logFile");
        QTest::addColumn<bool>("localCache");
        QTest::addColumn<bool>("devTools");
        QTest::addColumn<bool>("hasBoardUrl");
        QTest::addColumn<QString>("boardUrl");
        QTest::addColumn<bool>("hasSyncHistroy");
        QTest::addColumn<bool>("syncHistroy");
        QTest::newRow("every key")
            << QByteArray(
                   "{\"log_file\":\"/tmp/s.log\",\"enable_local_cache\":true,"
                   "\"enable_dev_tools\":true,\"board_url\":\"http://127.0.0.1:1/b.html\",\"enable_sync_histroy\":true}")
            << true << true << "/tmp/s.log" << true << true << true << "http://127.0.0.1:1/b.html" << true << true;
        // A valid empty object exists but has no keys, so every value reads empty or false.
        QTest::newRow("empty object") << QByteArray("{}") << true << false << "" << false << false << false << ""
                                      << false << false;
        // Here log_file is 1 and board_url is false: both count as present with empty text. The
        // string "true" does not turn on local cache, and "yes" does not turn on sync.
        QTest::newRow("wrong types read empty but count as present")
            << QByteArray("{\"log_file\":1,\"enable_local_cache\":\"true\",\"enable_dev_tools\":1,"
                          "\"board_url\":false,\"enable_sync_histroy\":\"yes\"}")
            << true << true << "" << false << false << true << "" << true << false;
        // An empty string still counts as a present board_url.
        QTest::newRow("empty board url") << QByteArray("{\"board_url\":\"\"}") << true << false << "" << false << false
                                         << true << "" << false << false;
        // False is a real value for this key, so it counts as present.
        QTest::newRow("false sync history is present") << QByteArray("{\"enable_sync_histroy\":false}") << true << false
                                                       << "" << false << false << false << "" << true << false;
        QTest::newRow("correctly spelt key is not the key")
            << QByteArray("{\"enable_sync_history\":true}") << true << false << "" << false << false << false << ""
            << false << false;
        QTest::newRow("array") << QByteArray("[{\"log_file\":\"x\"}]") << false << false << "" << false << false
                               << false << "" << false << false;
        QTest::newRow("number") << QByteArray("5") << false << false << "" << false << false << false << "" << false
                                << false;
        QTest::newRow("invalid JSON") << QByteArray("{\"log_file\":\"x\",") << false << false << "" << false << false
                                      << false << "" << false << false;
        QTest::newRow("comments are not RFC JSON")
            << QByteArray("{/* x */}") << false << false << "" << false << false << false << "" << false << false;
        QTest::newRow("empty text") << QByteArray() << false << false << "" << false << false << false << "" << false
                                    << false;
    }

    // QTEST compares each getter's result with the column of the name given.
    void keys()
    {
        QFETCH(QByteArray, json);
        const SlatrixSettings settings = FromText(json);
        QTEST(settings.Exists(), "exists");
        QTEST(settings.HasLogFile(), "hasLogFile");
        QTEST(QString::fromStdString(settings.LogFile()), "logFile");
        QTEST(settings.EnableLocalCache(), "localCache");
        QTEST(settings.EnableDevTools(), "devTools");
        QTEST(settings.HasBoardUrl(), "hasBoardUrl");
        QTEST(QString::fromStdString(settings.BoardUrl()), "boardUrl");
        QTEST(settings.HasEnableSyncHistroy(), "hasSyncHistroy");
        QTEST(settings.EnableSyncHistroy(), "syncHistroy");
    }

    // A non-array or empty command_lines adds nothing. A non-text element still adds an argument,
    // but an empty one. Unparsable settings leave only --first.
    void commandLines_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("argv");
        QTest::newRow("two arguments in order")
            << QByteArray("{\"command_lines\":[\"--a\",\"b\"]}") << QStringList{"--first", "--a", "b"};
        QTest::newRow("not an array") << QByteArray("{\"command_lines\":\"--a\"}") << QStringList{"--first"};
        QTest::newRow("empty array") << QByteArray("{\"command_lines\":[]}") << QStringList{"--first"};
        QTest::newRow("non-text element reads empty")
            << QByteArray("{\"command_lines\":[\"--a\",3]}") << QStringList{"--first", "--a", ""};
        QTest::newRow("no settings") << QByteArray("not json") << QStringList{"--first"};
    }

    void commandLines()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, argv);
        QCOMPARE(Arguments(FromText(json)), argv);
    }

    // Log path precedence: log_file from the settings, even when empty, wins over the host's path,
    // which wins over slatrix.log under the data folder's KRO directory. enable_local_cache true
    // leaves the cache path empty; false or absent uses KRO/Cache. The offscreen column only
    // drives windowless rendering.
    void cefSettings_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("hostLogFile");
        QTest::addColumn<bool>("offscreen");
        QTest::addColumn<QString>("logFile");
        QTest::addColumn<QString>("cachePath");
        QTest::newRow("defaults") << QByteArray() << "" << false << "/data/KRO/slatrix.log"
                                  << "/data/KRO/Cache";
        QTest::newRow("host's path") << QByteArray() << "/logs/host.log" << false << "/logs/host.log"
                                     << "/data/KRO/Cache";
        QTest::newRow("settings file wins")
            << QByteArray("{\"log_file\":\"/logs/file.log\"}") << "/logs/host.log" << false << "/logs/file.log"
            << "/data/KRO/Cache";
        QTest::newRow("present but empty log_file wins too")
            << QByteArray("{\"log_file\":\"\"}") << "/logs/host.log" << false << ""
            << "/data/KRO/Cache";
        QTest::newRow("local cache") << QByteArray("{\"enable_local_cache\":true}") << "" << true
                                     << "/data/KRO/slatrix.log"
                                     << "";
        QTest::newRow("local cache false")
            << QByteArray("{\"enable_local_cache\":false}") << "" << false << "/data/KRO/slatrix.log"
            << "/data/KRO/Cache";
    }

    // Beyond the per-row paths, every row checks the fixed fields: no sandbox, the multi-threaded
    // message loop, SlatrixRender beside the library for subprocesses, the library folder for
    // resources, and KRO/UserData under the data folder.
    void cefSettings()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, hostLogFile);
        QFETCH(bool, offscreen);
        const CefSettings settings = SlatrixStartup::MakeCefSettings("/lib/slatrix", "/data", hostLogFile.toStdString(),
                                                                     FromText(json), offscreen);
        QTEST(QString::fromStdString(settings.log_file.ToString()), "logFile");
        QTEST(QString::fromStdString(settings.cache_path.ToString()), "cachePath");
        QCOMPARE(settings.no_sandbox, 1);
        QCOMPARE(settings.multi_threaded_message_loop, 1);
        QCOMPARE(settings.windowless_rendering_enabled, offscreen ? 1 : 0);
        QCOMPARE(QByteArray::fromStdString(settings.browser_subprocess_path.ToString()),
                 QByteArray("/lib/slatrix/SlatrixRender"));
        QCOMPARE(QByteArray::fromStdString(settings.resources_dir_path.ToString()), QByteArray("/lib/slatrix"));
        QCOMPARE(QByteArray::fromStdString(settings.user_data_path.ToString()), QByteArray("/data/KRO/UserData"));
    }

    // The environment variable replaces the scheme, host and port of the default page URL, while
    // the path after them stays the same.
    void defaultPageUrl()
    {
        // qgetenv returns a null array when the variable is unset, which tells "unset" apart from
        // "set but empty" when the value is restored below.
        const QByteArray saved = qgetenv("CLASSVUE_BOARD_PAGE_HOST");
        qunsetenv("CLASSVUE_BOARD_PAGE_HOST");
        QCOMPARE(QByteArray::fromStdString(SlatrixModule::DefaultPageUrl()),
                 QByteArray("http://127.0.0.1:18080/expert_zp/vexa/board/2.2.1/Slatrix_Win_Linux.html"));
        qputenv("CLASSVUE_BOARD_PAGE_HOST", "http://127.0.0.1:40123");
        QCOMPARE(QByteArray::fromStdString(SlatrixModule::DefaultPageUrl()),
                 QByteArray("http://127.0.0.1:40123/expert_zp/vexa/board/2.2.1/Slatrix_Win_Linux.html"));
        if (saved.isNull())
            qunsetenv("CLASSVUE_BOARD_PAGE_HOST");
        else
            qputenv("CLASSVUE_BOARD_PAGE_HOST", saved);
    }

    // A missing file, a JSON array, truncated JSON and a folder all load as false; a valid object
    // loads, and its board_url is readable.
    void loadSettingsFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("slatrix_settings.json");
        // The file does not exist yet.
        QVERIFY(!SlatrixStartup::LoadSettingsFile(path.toStdString()));

        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"board_url\":\"http://127.0.0.1:9/p.html\",\"command_lines\":[\"--x\"]}");
        file.close();
        const SlatrixSettings settings(SlatrixStartup::LoadSettingsFile(path.toStdString()));
        QVERIFY(settings.Exists());
        QCOMPARE(QByteArray::fromStdString(settings.BoardUrl()), QByteArray("http://127.0.0.1:9/p.html"));

        // Truncate clears the old content, so a shorter text leaves no tail of the previous one
        // behind.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[1, 2]");
        file.close();
        QVERIFY(!SlatrixStartup::LoadSettingsFile(path.toStdString()));

        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("{\"board_url\": ");
        file.close();
        QVERIFY(!SlatrixStartup::LoadSettingsFile(path.toStdString()));

        // A folder of that name is no settings file.
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir(dir.path()).mkdir("slatrix_settings.json"));
        QVERIFY(!SlatrixStartup::LoadSettingsFile(path.toStdString()));
    }
};

// Runs the tests without creating any application object.
QTEST_APPLESS_MAIN(TestSettings)
#include "tst_settings.moc"
