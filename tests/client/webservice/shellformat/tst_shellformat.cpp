// CutText, and the two time helpers under several system time zones.
#include <QtTest>

#include <ctime>

#include "ShellFormat.h"

namespace {

// Switches the process's time zone for one test row and back afterwards.
class ZoneScope {
public:
    // Reads the current TZ and whether it is set at all before overwriting it. qgetenv gives an
    // empty array both for an unset TZ and for one set to empty, so hadZone_ is what tells the two
    // apart on restore.
    explicit ZoneScope(const QByteArray& zone) : saved_(qgetenv("TZ")), hadZone_(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        // tzset makes the C library re-read TZ. Without it, localtime-based code in StartOfDay
        // could keep using the zone of an earlier row.
        tzset();
    }
    ~ZoneScope()
    {
        // An originally unset TZ is removed again rather than set to empty, because an empty TZ
        // can be read as UTC instead of the system zone.
        if (hadZone_)
            qputenv("TZ", saved_);
        else
            qunsetenv("TZ");
        // Runs tzset again so later rows and tests see the restored zone, not the last row's.
        tzset();
    }

private:
    QByteArray saved_;
    bool hadZone_;
};

// Only adds the zone column. Callers add their own columns after it, so every row must stream the
// zone first.
void AddZones()
{
    QTest::addColumn<QByteArray>("zone");
}

}  // namespace

class TestShellFormat : public QObject {
    Q_OBJECT
private slots:
    void cutText_addsEllipsisFromNCharactersOn_data();
    void cutText_addsEllipsisFromNCharactersOn();
    void startOfDay_isLocalMidnight_data();
    void startOfDay_isLocalMidnight();
    void fromUnixTimeUtc8_ignoresSystemZone_data();
    void fromUnixTimeUtc8_ignoresSystemZone();
};

void TestShellFormat::cutText_addsEllipsisFromNCharactersOn_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("expected");
    // 6 characters with n 4 keep the first 4 and gain "...". The next rows show that reaching
    // exactly n also adds the ellipsis, while fewer than n characters leave the text untouched.
    QTest::newRow("six characters, n 4") << QStringLiteral("高等数学课程") << 4 << QStringLiteral("高等数学...");
    QTest::newRow("exactly n gains ellipsis") << QStringLiteral("高等数学") << 4 << QStringLiteral("高等数学...");
    QTest::newRow("three characters unchanged") << QStringLiteral("数学课") << 4 << QStringLiteral("数学课");
    QTest::newRow("latin") << QStringLiteral("abcdef") << 2 << QStringLiteral("ab...");
    // The ellipsis is added once the length reaches n, so length 0 with n 0 already gives "...",
    // while n 1 leaves the empty text as it is.
    QTest::newRow("empty text, n 0") << QString() << 0 << QStringLiteral("...");
    QTest::newRow("empty text, n 1") << QString() << 1 << QString();
    QTest::newRow("negative n counts as 0") << QStringLiteral("abc") << -3 << QStringLiteral("...");
}

void TestShellFormat::cutText_addsEllipsisFromNCharactersOn()
{
    QFETCH(QString, text);
    QFETCH(int, n);
    QFETCH(QString, expected);
    QCOMPARE(CutText(text, n), expected);
}

void TestShellFormat::startOfDay_isLocalMidnight_data()
{
    AddZones();
    QTest::addColumn<qint64>("time");
    QTest::addColumn<qint64>("expected");
    // 1700000000 is 19675 days of 86400 s plus 80000 s (22:13:20 UTC), so the day starts at 19675
    // × 86400 = 1699920000.
    QTest::newRow("UTC") << QByteArray("UTC") << qint64(1700000000) << qint64(1699920000);
    QTest::newRow("UTC, exactly midnight") << QByteArray("UTC") << qint64(1699920000) << qint64(1699920000);
    // -1 falls on 1969-12-31, so the result is floored to -86400, not truncated towards 0.
    QTest::newRow("UTC, before 1970") << QByteArray("UTC") << qint64(-1) << qint64(-86400);
    // At UTC+8, 1700000000 is already 06:13:20 on the next local day, whose midnight is 16:00 UTC
    // of the day before: 1699977600.
    QTest::newRow("Shanghai, next local day")
        << QByteArray("Asia/Shanghai") << qint64(1700000000) << qint64(1699977600);
    QTest::newRow("New York") << QByteArray("America/New_York") << qint64(1700000000) << qint64(1699938000);
    // 12:00 EDT on the day DST starts. Midnight was still EST, so the answer is 05:00 UTC
    // (1678597200), not 04:00 UTC.
    QTest::newRow("New York, 23-hour day")
        << QByteArray("America/New_York") << qint64(1678636800) << qint64(1678597200);
    // 04:00 UTC is 23:00 EST on the day DST ended, and its midnight was EDT at 04:00 UTC the day
    // before: 1699156800. Subtracting 23 hours from time would land one hour later.
    QTest::newRow("New York, 25-hour day, 23:00")
        << QByteArray("America/New_York") << qint64(1699243200) << qint64(1699156800);
    QTest::newRow("Kiritimati, UTC+14") << QByteArray("Pacific/Kiritimati") << qint64(1700000000) << qint64(1699956000);
    // Local midnight does not exist on this day, so the first instant of the day, 01:00 at -02
    // (03:00 UTC, 1541300400), is expected.
    QTest::newRow("Sao Paulo, midnight skipped: 01:00")
        << QByteArray("America/Sao_Paulo") << qint64(1541340000) << qint64(1541300400);
}

void TestShellFormat::startOfDay_isLocalMidnight()
{
    QFETCH(QByteArray, zone);
    QFETCH(qint64, time);
    QFETCH(qint64, expected);
    // The scope lives to the end of the function, so the zone is restored even when QCOMPARE fails
    // and returns early.
    ZoneScope scope(zone);
    QCOMPARE(StartOfDay(time), expected);
}

void TestShellFormat::fromUnixTimeUtc8_ignoresSystemZone_data()
{
    AddZones();
    QTest::addColumn<qint64>("time");
    QTest::addColumn<QString>("expected");
    const QByteArray zones[] = {
        "UTC", "Asia/Shanghai", "America/New_York", "Pacific/Kiritimati", "America/Sao_Paulo", "Europe/London"};
    for (const QByteArray& zone : zones) {
        QTest::newRow(zone + ", epoch") << zone << qint64(0) << QStringLiteral("1970-01-01 08:00:00");
        QTest::newRow(zone + ", lesson time") << zone << qint64(1700000000) << QStringLiteral("2023-11-15 06:13:20");
        QTest::newRow(zone + ", summer") << zone << qint64(1688205600) << QStringLiteral("2023-07-01 18:00:00");
    }
}

void TestShellFormat::fromUnixTimeUtc8_ignoresSystemZone()
{
    QFETCH(QByteArray, zone);
    QFETCH(qint64, time);
    QFETCH(QString, expected);
    ZoneScope scope(zone);
    const QDateTime value = FromUnixTimeUtc8(time);
    QCOMPARE(value.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), expected);
    QCOMPARE(value.offsetFromUtc(), 28800);
    QCOMPARE(value.toSecsSinceEpoch(), time);
}

QTEST_MAIN(TestShellFormat)
#include "tst_shellformat.moc"
