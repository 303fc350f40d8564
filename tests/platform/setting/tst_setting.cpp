/*
 * Checks platform settings read from environment variables: an unset or empty variable falls back
 * to a built-in default, and a set value wins.
 */
#include "Setting.h"

#include <QtTest>

class TestSetting : public QObject {
    Q_OBJECT
private slots:
    void defaultWhenUnsetOrEmpty_data();
    void defaultWhenUnsetOrEmpty();
    void environmentOverridesDefault();
};

void TestSetting::defaultWhenUnsetOrEmpty_data()
{
    QTest::addColumn<bool>("setEmpty");
    QTest::newRow("unset") << false;
    QTest::newRow("empty") << true;
}

void TestSetting::defaultWhenUnsetOrEmpty()
{
    QFETCH(bool, setEmpty);
    // The two rows cover both ways a variable can be absent, so an empty value must behave exactly
    // like a missing one.
    if (setEmpty)
        qputenv("CLASSVUE_WEB_BASE_URL", QByteArray());
    else
        qunsetenv("CLASSVUE_WEB_BASE_URL");
    QCOMPARE(platform::WebServiceBaseUrl(), QStringLiteral("http://127.0.0.1:18080"));
    QVERIFY(platform::CaFile().isEmpty());
}

void TestSetting::environmentOverridesDefault()
{
    qputenv("CLASSVUE_NTP_SERVER", "127.0.0.1:40123");
    QCOMPARE(platform::NetworkTimeServer(), QStringLiteral("127.0.0.1:40123"));
    // Unsetting shows the default comes back and keeps the variable from reaching later tests in
    // this process.
    qunsetenv("CLASSVUE_NTP_SERVER");
    QCOMPARE(platform::NetworkTimeServer(), QStringLiteral("127.0.0.1:18123"));
}

QTEST_GUILESS_MAIN(TestSetting)
#include "tst_setting.moc"
