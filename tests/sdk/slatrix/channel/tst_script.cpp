// How arguments are written into the board page's scripts, and the two script forms.

#include "SlatrixScript.h"

#include <QtTest>

class TestScript : public QObject {
    Q_OBJECT

private slots:
    void quotesTexts_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("literal");
        // QuoteText wraps the bytes in single quotes and escapes backslashes, quotes, CR and LF,
        // so the result stands as one script string argument.
        QTest::newRow("plain") << QByteArray("b1") << QByteArray("'b1'");
        QTest::newRow("quote") << QByteArray("it's") << QByteArray("'it\\'s'");
        QTest::newRow("backslash") << QByteArray("C:\\docs\\a.pdf") << QByteArray("'C:\\\\docs\\\\a.pdf'");
        QTest::newRow("line breaks") << QByteArray("a\r\nb") << QByteArray("'a\\r\\nb'");
        // The backslash is doubled and the quote escaped, so the page sees the same two characters
        // and the literal does not end early.
        QTest::newRow("escaped quote stays text") << QByteArray("\\'") << QByteArray("'\\\\\\''");
        // The row's line separator is written as an escape, while other non-ASCII bytes, as in the
        // next row, pass through unchanged.
        QTest::newRow("line separator") << QByteArray("a\xe2\x80\xa8"
                                                      "b")
                                        << QByteArray("'a\\u2028b'");
        QTest::newRow("chinese") << QByteArray("\xe7\x99\xbd\xe6\x9d\xbf") << QByteArray("'\xe7\x99\xbd\xe6\x9d\xbf'");
        QTest::newRow("empty") << QByteArray() << QByteArray("''");
    }

    void quotesTexts()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, literal);
        QCOMPARE(QByteArray::fromStdString(slatrix::QuoteText(text.toStdString())), literal);
    }

    // A null pointer is quoted as an empty string and does not fail.
    void quotesNullAsEmpty() { QCOMPARE(slatrix::QuoteText(static_cast<const char*>(nullptr)), std::string("''")); }

    void buildsTheScriptForms()
    {
        QCOMPARE(slatrix::CommandScript("gotoBoard", slatrix::QuoteText("b1") + ", " + slatrix::BoolText(true)),
                 std::string("this.board.gotoBoard('b1', true);"));
        // Alpha is scaled to the range 0 to 1 and printed with six decimals, so 255 gives
        // 1.000000.
        QCOMPARE(slatrix::CommandScript("setBrushColor", slatrix::ColorArgument({255, 0, 0, 255})),
                 std::string("this.board.setBrushColor('rgba(255, 0, 0, 1.000000)');"));
        QCOMPARE(slatrix::SignedText(-4), std::string("-4"));
        QCOMPARE(slatrix::UnsignedText(4294967295u), std::string("4294967295"));
        QCOMPARE(slatrix::ScriptUrl("setBrushThin"), std::string("board://setBrushThin"));
        // Both getter forms end with CppCallback('result', name, ret), which sends the answer
        // back; they differ only in the newlines and tabs around it.
        QCOMPARE(slatrix::GetterScript("getTextFamily()", "GetTextFamily"),
                 std::string(
                     "\n\tvar ret = this.board.getTextFamily();\n\tCppCallback('result', 'GetTextFamily', ret);\n\t"));
        QCOMPARE(slatrix::GetterScriptPlain("addBoard('u')", "AddBoard"),
                 std::string("var ret = this.board.addBoard('u');CppCallback('result', 'AddBoard', ret);"));
    }
};

QTEST_GUILESS_MAIN(TestScript)
#include "tst_script.moc"
