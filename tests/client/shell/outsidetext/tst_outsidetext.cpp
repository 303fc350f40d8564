// What the client shows of names and chat texts from outside: without the Unicode
// direction controls that make a text read reversed, and a chat text cut to what a
// bubble lays out.
#include "OutsideText.h"

#include <QtTest>

class TestOutsideText : public QObject {
    Q_OBJECT
private slots:
    void directionControlsAreRemoved_data();
    void directionControlsAreRemoved();
    void chatTextIsCutPastItsBound_data();
    void chatTextIsCutPastItsBound();
};

void TestOutsideText::directionControlsAreRemoved_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain text unchanged") << QStringLiteral("王老师 <b>x</b>") << QStringLiteral("王老师 <b>x</b>");
    QTest::newRow("empty") << QString() << QString();
    // "小明" followed by a right-to-left override and a reversed name: without
    // the control it no longer reads as another student's name.
    QTest::newRow("right-to-left override") << QStringLiteral("小明\u202E红小") << QStringLiteral("小明红小");
    QTest::newRow("embeddings, overrides and pop")
        << QStringLiteral("\u202Aa\u202Bb\u202Cc\u202Dd\u202Ee") << QStringLiteral("abcde");
    QTest::newRow("isolates") << QStringLiteral("\u2066a\u2067b\u2068c\u2069") << QStringLiteral("abc");
    QTest::newRow("direction marks") << QStringLiteral("\u200Eleft\u200Fright") << QStringLiteral("leftright");
    QTest::newRow("only controls") << QStringLiteral("\u202E\u2067\u200F") << QString();
    // Neighbours of the ranges are ordinary characters.
    QTest::newRow("neighbours kept") << QStringLiteral("\u2029\u202F\u2065\u206A\u200D")
                                     << QStringLiteral("\u2029\u202F\u2065\u206A\u200D");
    QTest::newRow("Arabic text itself kept") << QStringLiteral("مرحبا") << QStringLiteral("مرحبا");
    QTest::newRow("astral characters kept") << QStringLiteral("👍\u202E👎") << QStringLiteral("👍👎");
}

void TestOutsideText::directionControlsAreRemoved()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(ShownOutsideText(text), shown);
    QCOMPARE(ShownChatText(text), shown);
}

void TestOutsideText::chatTextIsCutPastItsBound_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    const QString full(kMaxChatTextChars, QLatin1Char('x'));
    QTest::newRow("at the bound whole") << full << full;
    QTest::newRow("one past the bound cut") << full + QLatin1Char('y') << full + QStringLiteral("...");
    QTest::newRow("a hundred thousand without blanks")
        << QString(100000, QLatin1Char('z')) << QString(kMaxChatTextChars, QLatin1Char('z')) + QStringLiteral("...");
    // The controls go first: a text made long by them alone is not cut.
    QTest::newRow("long only through controls") << full + QString(50, QChar(0x202E)) << full;
    // A surrogate pair across the cut is left out whole, never halved.
    const QString pairs = QString(kMaxChatTextChars - 1, QLatin1Char('a')) + QStringLiteral("👍👍");
    QTest::newRow("pair across the cut") << pairs
                                         << QString(kMaxChatTextChars - 1, QLatin1Char('a')) + QStringLiteral("...");
}

void TestOutsideText::chatTextIsCutPastItsBound()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    const QString cut = ShownChatText(text);
    QCOMPARE(cut.size(), shown.size());
    QCOMPARE(cut, shown);
    QVERIFY(cut.isEmpty() || !cut.at(cut.size() - 1).isHighSurrogate());
}

QTEST_APPLESS_MAIN(TestOutsideText)
#include "tst_outsidetext.moc"
