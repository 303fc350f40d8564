// The library's start-up as a host process sees it: each scenario runs the probe
// program in a process of its own, against a copy of libSlatrix.so in a folder of
// the test's own (so the settings file and the render program beside it are the
// test's), with a temporary folder as the user's data folder.

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// One probe process's outcome. exitCode stays -1 when the probe timed out, crashed or was killed,
// so every later comparison on it fails instead of hanging.
struct ProbeRun {
    int exitCode = -1;
    // Each "key=value" stdout line, keyed by the text before the first '='. A repeated key keeps
    // its last value, because QMap::insert replaces.
    QMap<QString, QString> said;
    QByteArray log;  // standard error: the engine's lines before its log file opened
};

// A throwaway install: lib/ holds a copy of the library and, unless withRender is false, the
// recording SlatrixRender wrapper; data/ becomes the probe's XDG_DATA_HOME. The QTemporaryDir
// removes everything when the object goes away.
class Installation {
public:
    explicit Installation(bool withRender = true)
    {
        // If the temporary folder could not be made, ok_ stays false and each test stops at
        // QVERIFY(installation.ok()).
        if (!root_.isValid())
            return;
        QDir(root_.path()).mkpath("lib");
        QDir(root_.path()).mkpath("data");
        // Copying puts the library in the test's own folder, so the settings file and render
        // program the engine finds beside it are the ones this class writes.
        ok_ = QFile::copy(QStringLiteral(SLATRIX_LIBRARY_PATH), LibraryPath());
        // Without the wrapper, lib/ has no SlatrixRender at all. The retry test relies on this to
        // make the first engine start fail.
        if (withRender)
            ok_ = ok_ && InstallRecordingRender();
    }

    bool ok() const { return ok_; }
    QString ModuleDir() const { return root_.filePath("lib"); }
    QString LibraryPath() const { return root_.filePath("lib/libSlatrix.so"); }
    QString DataDir() const { return root_.filePath("data"); }
    QString Path(const QString& name) const { return root_.filePath(name); }
    QString SettingsPath() const { return ModuleDir() + "/slatrix_settings.json"; }

    // The arguments the engine gave the render program, one per line.
    QStringList RenderArguments() const
    {
        // The wrapper writes render-argv.tmp and then renames it, so this file is complete
        // whenever it exists. The probe's "start" scenario waits for it before destroying the
        // controller.
        QFile file(ModuleDir() + "/render-argv.txt");
        if (!file.open(QIODevice::ReadOnly))
            return QStringList();
        QStringList arguments = QString::fromUtf8(file.readAll()).split('\n');
        // printf '%s\n' ends every argument with a newline, which leaves one empty element after
        // the split. For example, "a\nb\n" gives ["a","b",""], which becomes ["a","b"].
        if (!arguments.isEmpty() && arguments.last().isEmpty())
            arguments.removeLast();
        return arguments;
    }

    bool WriteSettings(const QByteArray& text) const
    {
        QFile file(SettingsPath());
        // WriteOnly truncates any earlier settings. The result is true only when every byte was
        // written.
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    }

    ProbeRun Run(const QString& scenario, const QString& argument = QString()) const
    {
        QProcess probe;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Pointing XDG_DATA_HOME at data/ puts the engine's default log, cache and user data under
        // data/KRO, the paths the tests check.
        environment.insert("XDG_DATA_HOME", DataDir());
        probe.setProcessEnvironment(environment);
        QStringList arguments{LibraryPath(), scenario};
        // An empty argument is not passed, so the probe sees no third argument and treats it as
        // "".
        if (!argument.isEmpty())
            arguments << argument;
        probe.start(QStringLiteral(SLATRIX_PROBE_PATH), arguments);
        ProbeRun run;
        // After 60 s the probe is killed and reaped, and the empty ProbeRun is returned.
        if (!probe.waitForFinished(60000)) {
            probe.kill();
            probe.waitForFinished();
            return run;
        }
        // A crash counts as -1, like a timeout. A successful probe leaves through _exit(0).
        run.exitCode = probe.exitStatus() == QProcess::NormalExit ? probe.exitCode() : -1;
        // For example, "create.first=true" gives the key "create.first" and the value "true". The
        // test equals > 0 drops lines with no '=' or an empty key, including the empty piece after
        // the last newline.
        for (const QByteArray& line : probe.readAllStandardOutput().split('\n')) {
            const int equals = line.indexOf('=');
            if (equals > 0)
                run.said.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
        }
        // Raw stderr is kept, because the engine writes there until its log file is open.
        run.log = probe.readAllStandardError();
        return run;
    }

private:
    // SlatrixRender beside the library is a wrapper that writes down its arguments
    // and then becomes the real render program.
    bool InstallRecordingRender() const
    {
        // The script saves "$@" one argument per line beside itself, then execs the real render
        // program with the same arguments, so the engine still starts normally.
        QFile script(ModuleDir() + "/SlatrixRender");
        if (!script.open(QIODevice::WriteOnly))
            return false;
        script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/render-argv.tmp\"\n"
                     "mv \"$(dirname \"$0\")/render-argv.tmp\" \"$(dirname \"$0\")/render-argv.txt\"\n"
                     "exec '" +
                     QByteArray(SLATRIX_RENDER_PATH) + "' \"$@\"\n");
        script.close();
        // The owner's execute bit is required for the engine to run the script. The result becomes
        // part of ok_.
        return script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    QTemporaryDir root_;
    bool ok_ = false;
};

// A missing file reads as empty, so contains() checks on it simply come out false.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    // Lists the library's defined dynamic symbols. nm prints "address type name", so only
    // three-field lines are names, and section('@', 0, 0) strips a version suffix such as
    // "name@@VER".
    void onlyTheFiveExportsLeaveTheLibrary()
    {
        QProcess nm;
        nm.start("nm", {"-D", "--defined-only", QStringLiteral(SLATRIX_LIBRARY_PATH)});
        if (!nm.waitForStarted())
            QSKIP("nm is not installed");
        QVERIFY(nm.waitForFinished());
        QStringList names;
        for (const QByteArray& line : nm.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() == 3)
                names << QString::fromUtf8(fields[2]).section('@', 0, 0);
        }
        names.sort();
        QCOMPARE(names, QStringList({"CreateSlatrixController", "DestroySlatrixController",
                                     "EnableSlatrixOffscreenRender", "GetSlatrixVersion", "SetSlatrixLogFilePath"}));
    }

    // Checks each export's result before and after start-up, with the host's log path as the probe
    // argument.
    void exportStateTable()
    {
        Installation installation;
        QVERIFY(installation.ok());
        const QString hostLog = installation.Path("host.log");
        const ProbeRun run = installation.Run("states", hostLog);
        QCOMPARE(run.exitCode, 0);
        // Before the first create, SetSlatrixLogFilePath and EnableSlatrixOffscreenRender return
        // true; afterwards both return false, which means the settings are frozen. The version
        // string is the same in both phases.
        const QMap<QString, QString> expected{
            {"version.before", "2.2.1.28"},     {"destroy.before.unchanged", "true"}, {"setLogFile.before", "true"},
            {"setLogFile.null.before", "true"}, {"offscreen.before", "true"},         {"create.first", "true"},
            {"setLogFile.after", "false"},      {"offscreen.after", "false"},         {"version.after", "2.2.1.28"},
            {"create.second", "true"},          {"create.distinct", "true"},          {"destroy.first.nulled", "true"},
            {"destroy.second.nulled", "true"},
        };
        QCOMPARE(run.said, expected);
        // The host's log path, set last before start-up, took effect.
        const QByteArray log = ReadFile(hostLog);
        QVERIFY2(log.contains("]SCOPE_OUT"), log.constData());
        QVERIFY(log.contains("Version = 2.2.1.28"));
        // A log path set after start-up must not even create its file.
        QVERIFY(!QFile::exists("/tmp/never-used.log"));
        // Every export is traced; the process's first traced scope is number 0.
        const QByteArray all = run.log + log;
        QVERIFY(all.contains("[0]SCOPE_IN GetSlatrixVersion"));
        QVERIFY(all.contains("]SCOPE_IN CreateSlatrixController"));
        QVERIFY(all.contains("]SCOPE_IN DestroySlatrixController"));
        QVERIFY(all.contains("]SCOPE_IN EnableSlatrixOffscreenRender"));
        QVERIFY(all.contains("]SCOPE_IN SetSlatrixLogFilePath"));
        QCOMPARE(all.count("]SCOPE_IN "), all.count("]SCOPE_OUT"));
        // Two controllers, one start-up.
        QCOMPARE(all.count("Module directory: "), 1);
    }

    // The "offthread" scenario calls create on a worker thread first, then enables offscreen
    // rendering and calls create again on the main thread.
    void firstCallOffTheMainThreadFails()
    {
        Installation installation;
        QVERIFY(installation.ok());
        const ProbeRun run = installation.Run("offthread");
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.said.value("create.thread"), QString("false"));
        // Nothing was made: the settings are not yet frozen.
        QCOMPARE(run.said.value("offscreen.afterThread"), QString("true"));
        QCOMPARE(run.said.value("create.main"), QString("true"));
    }

    void failedEngineStartIsRetried()
    {
        // With no SlatrixRender installed, the first start cannot find the render program. The
        // probe then links the real one and calls create again.
        Installation installation(false);
        QVERIFY(installation.ok());
        const ProbeRun run = installation.Run("retry", QStringLiteral(SLATRIX_RENDER_PATH));
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.said.value("create.first"), QString("false"));
        // The main-thread delivery exists after the first call: settings are frozen.
        QCOMPARE(run.said.value("offscreen.afterFailure"), QString("false"));
        QCOMPARE(run.said.value("setLogFile.afterFailure"), QString("false"));
        QCOMPARE(run.said.value("link"), QString("true"));
        QCOMPARE(run.said.value("create.retry"), QString("true"));
        // The start-up ran twice up to the engine (the engine's log file, once
        // opened by the first attempt, stays open).
        const QByteArray log = run.log + ReadFile(installation.DataDir() + "/KRO/slatrix.log");
        QCOMPARE(log.count("Module directory: "), 2);
        QCOMPARE(log.count("Render application: "), 2);
    }

    void hostRunsEngine()
    {
        // Host mode (create(true)) must not read the folders, so a settings file naming a log path
        // is written and must stay unused.
        Installation installation(false);
        QVERIFY(installation.ok());
        const QString settingsLog = installation.Path("from-settings.log");
        QVERIFY(installation.WriteSettings("{\"log_file\":\"" + settingsLog.toUtf8() + "\"}"));
        const ProbeRun run = installation.Run("host");
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.said.value("create.host"), QString("true"));
        QCOMPARE(run.said.value("offscreen.after"), QString("false"));
        QCOMPARE(run.said.value("destroy.nulled"), QString("true"));
        // Neither the settings file nor the folders were looked at; no engine start.
        QVERIFY(!run.log.contains("Module directory: "));
        QVERIFY(!run.log.contains("settings file"));
        QVERIFY(!run.log.contains("Settings"));
        QVERIFY(!QFile::exists(settingsLog));
    }

    // Each row gives the settings file's bytes and a fragment expected on stderr. "absent" writes
    // no file, while "empty file" writes zero bytes. Invalid JSON and non-objects are still echoed
    // after "Settings: ".
    void settingsFile_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QByteArray>("expectedLine");
        QTest::newRow("present") << QByteArray("{\"enable_dev_tools\":false}")
                                 << QByteArray("Settings: {\"enable_dev_tools\":false}");
        QTest::newRow("absent") << QByteArray() << QByteArray("Settings file not found: ");
        QTest::newRow("not an object") << QByteArray("[1, 2]") << QByteArray("Settings: [1, 2]");
        QTest::newRow("invalid JSON") << QByteArray("{\"log_file\": ") << QByteArray("Settings: {\"log_file\": ");
        QTest::newRow("empty file") << QByteArray("") << QByteArray("Load settings file: ");
        // A line break in the file cannot start a forged log line of its own.
        QTest::newRow("line breaks escaped")
            << QByteArray("{\n\"a\": 1}\n[0000/000000.000000:ERROR:forged(1)] x")
            << QByteArray("Settings: {\\n\"a\": 1}\\n[0000/000000.000000:ERROR:forged(1)] x\n");
    }

    void settingsFile()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QByteArray, expectedLine);
        Installation installation;
        QVERIFY(installation.ok());
        // The tag is needed because both the "absent" and the "empty file" rows hold an empty
        // QByteArray. Only the tag says whether to write the file.
        const bool absent = QByteArray(QTest::currentDataTag()) == "absent";
        if (!absent)
            QVERIFY(installation.WriteSettings(settings));
        const QString hostLog = installation.Path("host.log");
        const ProbeRun run = installation.Run("start", hostLog);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.said.value("create"), QString("true"));
        QVERIFY2(run.log.contains(expectedLine), run.log.constData());
        if (absent) {
            // A missing file is reported with its full path at ERROR level.
            QVERIFY(run.log.contains("Settings file not found: " + installation.SettingsPath().toUtf8()));
            QVERIFY(run.log.contains("ERROR"));
        } else {
            QVERIFY(run.log.contains("Load settings file: " + installation.SettingsPath().toUtf8()));
        }
        // Whatever the file held, the engine logs into the host's path.
        QVERIFY(ReadFile(hostLog).contains("]SCOPE_OUT"));
    }

    // The columns say whether the host passes a log path and whether the settings give log_file,
    // then name the file (relative to the install root) that must receive the log. log_file in the
    // settings overrides the host's path.
    void logFilePrecedence_data()
    {
        QTest::addColumn<bool>("hostPath");
        QTest::addColumn<bool>("settingsPath");
        QTest::addColumn<QString>("expected");
        QTest::newRow("default") << false << false << "data/KRO/slatrix.log";
        QTest::newRow("host's path") << true << false << "host.log";
        QTest::newRow("settings win over the host") << true << true << "settings.log";
        QTest::newRow("settings without host path") << false << true << "settings.log";
    }

    void logFilePrecedence()
    {
        QFETCH(bool, hostPath);
        QFETCH(bool, settingsPath);
        QFETCH(QString, expected);
        Installation installation;
        QVERIFY(installation.ok());
        if (settingsPath)
            QVERIFY(
                installation.WriteSettings("{\"log_file\":\"" + installation.Path("settings.log").toUtf8() + "\"}"));
        const ProbeRun run = installation.Run("start", hostPath ? installation.Path("host.log") : QString());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.said.value("create"), QString("true"));
        // Exactly one candidate may hold the engine's log. For example, in "host's path" only
        // host.log contains SCOPE_OUT.
        for (const QString& candidate :
             {QString("data/KRO/slatrix.log"), QString("host.log"), QString("settings.log")}) {
            const QByteArray log = ReadFile(installation.Path(candidate));
            QCOMPARE(log.contains("]SCOPE_OUT"), candidate == expected);
        }
    }

    // diskCache says whether the cache argument names data/KRO/Cache. Only a boolean true for
    // enable_local_cache empties it; the integer 1 is treated like an absent key.
    void localCache_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<bool>("diskCache");
        QTest::newRow("no settings file") << QByteArray() << true;
        QTest::newRow("local cache off") << QByteArray("{\"enable_local_cache\":false}") << true;
        QTest::newRow("local cache on") << QByteArray("{\"enable_local_cache\":true}") << false;
        QTest::newRow("local cache of the wrong type") << QByteArray("{\"enable_local_cache\":1}") << true;
    }

    void localCache()
    {
        QFETCH(QByteArray, settings);
        QFETCH(bool, diskCache);
        Installation installation;
        QVERIFY(installation.ok());
        if (!settings.isEmpty())
            QVERIFY(installation.WriteSettings(settings));
        const ProbeRun run = installation.Run("start");
        QCOMPARE(run.said.value("create"), QString("true"));
        const QStringList argv = installation.RenderArguments();
        QVERIFY(!argv.isEmpty());
        // With diskCache false, the expected argument is exactly "--engine-cache-path=" with
        // nothing after it.
        const QString cache = "--engine-cache-path=" + (diskCache ? installation.DataDir() + "/KRO/Cache" : QString());
        QVERIFY2(argv.contains(cache), qPrintable(argv.join(' ')));
        QVERIFY(argv.contains("--engine-user-data-path=" + installation.DataDir() + "/KRO/UserData"));
    }

    // Entries of command_lines are expected after "--engine-args-end" in the same order. A
    // non-array value adds nothing.
    void commandLines_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QStringList>("appended");
        QTest::newRow("two arguments in order")
            << QByteArray("{\"command_lines\":[\"--a\",\"b\"]}") << QStringList{"--a", "b"};
        QTest::newRow("not an array") << QByteArray("{\"command_lines\":\"--a\"}") << QStringList();
        QTest::newRow("no settings file") << QByteArray() << QStringList();
    }

    void commandLines()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QStringList, appended);
        Installation installation;
        QVERIFY(installation.ok());
        if (!settings.isEmpty())
            QVERIFY(installation.WriteSettings(settings));
        const ProbeRun run = installation.Run("start");
        QCOMPARE(run.said.value("create"), QString("true"));
        const QStringList argv = installation.RenderArguments();
        // The check end > 0 requires the marker to be present and not first. When the marker is
        // last, mid(end + 1) is empty, which matches the empty rows.
        const int end = argv.indexOf("--engine-args-end");
        QVERIFY2(end > 0, qPrintable(argv.join(' ')));
        QCOMPARE(argv.mid(end + 1), appended);
    }
};

// QTEST_GUILESS_MAIN creates the QCoreApplication that the probe-side code and QProcess need.
QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
