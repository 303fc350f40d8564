/*
 * Checks the dump name built by FormatDumpName, and runs the helper named by CRASH_VICTIM as a
 * child process. A real segmentation fault or abort there must leave exactly one owner-only dump
 * in its working directory, naming the signal, fault address, instruction pointer and a backtrace.
 * A last test checks that DebuggerAttached reports no debugger under the test runner.
 */
#include "CrashHandler.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

class TestCrashHandler : public QObject {
    Q_OBJECT
private slots:
    void dumpNameFormat_data();
    void dumpNameFormat();
    void crashWritesPrivateDumpInWorkingDirectory_data();
    void crashWritesPrivateDumpInWorkingDirectory();
    void noDebuggerInTests();
};

void TestCrashHandler::dumpNameFormat_data()
{
    QTest::addColumn<QList<int>>("when");
    QTest::addColumn<QString>("name");
    QTest::newRow("padded") << QList<int>{2026, 1, 2, 3, 4, 5} << "Student_KRO1.3.1-20260102-030405.dmp";
    QTest::newRow("end of year") << QList<int>{1999, 12, 31, 23, 59, 59} << "Student_KRO1.3.1-19991231-235959.dmp";
}

// FormatDumpName writes into a caller buffer and returns the length. Fields after the year are
// zero-padded to two digits, and the strlen check shows the text is NUL-terminated at that length.
void TestCrashHandler::dumpNameFormat()
{
    QFETCH(QList<int>, when);
    QFETCH(QString, name);
    char buf[96];
    const int len =
        platform::FormatDumpName(buf, "Student_KRO1.3.1", when[0], when[1], when[2], when[3], when[4], when[5]);
    QCOMPARE(QString::fromLatin1(buf, len), name);
    QCOMPARE(int(strlen(buf)), len);
}

void TestCrashHandler::crashWritesPrivateDumpInWorkingDirectory_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("signalLine");
    QTest::newRow("segmentation fault") << "segv"
                                        << "signal: 11";
    QTest::newRow("abort") << "abort"
                           << "signal: 6";
}

void TestCrashHandler::crashWritesPrivateDumpInWorkingDirectory()
{
    QFETCH(QString, how);
    QFETCH(QString, signalLine);
    // A fresh temporary folder as the child's working directory means any *.dmp found there came
    // from this child.
    QTemporaryDir dir;
    QProcess victim;
    victim.setWorkingDirectory(dir.path());
    // In the sanitizer build the sanitizer's own fault handler would take the
    // signal before ours; the client's crash report is what is under test.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ASAN_OPTIONS", "detect_leaks=0:handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0");
    victim.setProcessEnvironment(env);
    victim.start(QStringLiteral(CRASH_VICTIM), {how});
    // waitForFinished returns false after 20 seconds, so a hung handler fails the test instead of
    // blocking it.
    QVERIFY(victim.waitForFinished(20000));
    // CrashExit shows the child still died by the signal after the handler ran, rather than
    // exiting normally.
    QCOMPARE(victim.exitStatus(), QProcess::CrashExit);

    const QStringList dumps = QDir(dir.path()).entryList({"*.dmp"}, QDir::Files);
    QCOMPARE(dumps.size(), 1);
    // Prefix, then 8 digits, a dash and 6 digits.
    QVERIFY2(QRegularExpression("^Student_KRO1\\.3\\.1-\\d{8}-\\d{6}\\.dmp$").match(dumps.first()).hasMatch(),
             qPrintable(dumps.first()));

    const QString path = dir.filePath(dumps.first());
    struct stat st {};
    QCOMPARE(stat(QFile::encodeName(path).constData(), &st), 0);
    // Only owner read and write may be set on the dump.
    QCOMPARE(st.st_mode & 0777, 0600u);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString report = QString::fromLatin1(file.readAll());
    // On Linux, signal 11 is SIGSEGV and signal 6 is SIGABRT.
    QVERIFY2(report.contains(signalLine), qPrintable(report));
    QVERIFY(report.contains("fault address: 0x"));
    QVERIFY(report.contains("rip = 0x"));
    QVERIFY(report.contains("backtrace:"));
}

void TestCrashHandler::noDebuggerInTests()
{
    QVERIFY(!platform::DebuggerAttached());
}

QTEST_GUILESS_MAIN(TestCrashHandler)
#include "tst_crashhandler.moc"
