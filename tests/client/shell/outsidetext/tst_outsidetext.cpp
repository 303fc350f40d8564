// What the client shows of names, titles and chat texts from outside: without the
// Unicode direction controls that make a text read reversed, a chat text cut to
// what a bubble lays out and a member's name to what a name label lays out.
#include "OutsideText.h"

#include <QtTest>

class TestOutsideText : public QObject {
    Q_OBJECT
private slots:
    void directionControlsAreRemoved_data();
    void directionControlsAreRemoved();
    void textIsCutPastItsBound_data();
    void textIsCutPastItsBound();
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
    QTest::newRow("Arabic letter mark") << QStringLiteral("\u061C作文课\u061C") << QStringLiteral("作文课");
    QTest::newRow("only controls") << QStringLiteral("\u202E\u2067\u200F") << QString();
    // Neighbours of the ranges are ordinary characters.
    QTest::newRow("neighbours kept") << QStringLiteral("\u2029\u202F\u2065\u206A\u200D\u061B\u061D")
                                     << QStringLiteral("\u2029\u202F\u2065\u206A\u200D\u061B\u061D");
    QTest::newRow("Arabic text itself kept") << QStringLiteral("مرحبا") << QStringLiteral("مرحبا");
    QTest::newRow("astral characters kept") << QStringLiteral("👍\u202E👎") << QStringLiteral("👍👎");
}

void TestOutsideText::directionControlsAreRemoved()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(ShownOutsideText(text), shown);
    QCOMPARE(ShownChatText(text), shown);
    QCOMPARE(ShownMemberName(text), shown);
}

void TestOutsideText::textIsCutPastItsBound_data()
{
    QTest::addColumn<bool>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    for (const bool name : {false, true}) {
        const int bound = name ? kMaxNameChars : kMaxChatTextChars;
        const QByteArray kind = name ? "name: " : "chat: ";
        const QString full(bound, QLatin1Char('x'));
        QTest::newRow(kind + "at the bound whole") << name << full << full;
        QTest::newRow(kind + "one past the bound cut")
            << name << full + QLatin1Char('y') << full + QStringLiteral("...");
        QTest::newRow(kind + "a hundred thousand without blanks")
            << name << QString(100000, QLatin1Char('z')) << QString(bound, QLatin1Char('z')) + QStringLiteral("...");
        // The controls go first: a text made long by them alone is not cut.
        QTest::newRow(kind + "long only through controls") << name << full + QString(50, QChar(0x202E)) << full;
        // A surrogate pair across the cut is left out whole, never halved.
        const QString pairs = QString(bound - 1, QLatin1Char('a')) + QStringLiteral("👍👍");
        QTest::newRow(kind + "pair across the cut")
            << name << pairs << QString(bound - 1, QLatin1Char('a')) + QStringLiteral("...");
    }
    // A name of megabytes, reversed by a control at its start, as a hostile member
    // signs in with it.
    const QString huge = QStringLiteral("\u202E") + QString(4 * 1024 * 1024, QChar(0x540D));
    QTest::newRow("name: four million characters")
        << true << huge << QString(kMaxNameChars, QChar(0x540D)) + QStringLiteral("...");
}

void TestOutsideText::textIsCutPastItsBound()
{
    QFETCH(bool, name);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    const QString cut = name ? ShownMemberName(text) : ShownChatText(text);
    QCOMPARE(cut.size(), shown.size());
    QCOMPARE(cut, shown);
    QVERIFY(cut.isEmpty() || !cut.at(cut.size() - 1).isHighSurrogate());
}

QTEST_APPLESS_MAIN(TestOutsideText)
#include "tst_outsidetext.moc"
