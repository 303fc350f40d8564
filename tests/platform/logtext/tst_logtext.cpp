// Outside text on its way into a log line: nothing in it can end the line.
#include "LogText.h"

#include <QtTest>

class TestLogText : public QObject {
    Q_OBJECT
private slots:
    void escapes_data();
    void escapes();
    void bytesThatAreNotUtf8AreReplaced();
};

// Each row pairs an input text with the exact bytes EscapedForLog must produce, so any change to
// the escaping rules shows up here as a byte mismatch.
void TestLogText::escapes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("logged");

    QTest::newRow("plain text stays") << QStringLiteral("周子轩 id 20011") << QByteArray("周子轩 id 20011");
    // The newline would let the text after it look like a new log entry; it comes out as a
    // backslash followed by n, so the whole text stays on one line.
    QTest::newRow("forged line") << QStringLiteral("u1\nE1215 00:00:00 fake") << QByteArray("u1\\nE1215 00:00:00 fake");
    QTest::newRow("carriage return and tab") << QStringLiteral("a\rb\tc") << QByteArray("a\\rb\\tc");
    // A backslash of the text cannot pass for an escape.
    QTest::newRow("backslash doubled") << QStringLiteral("a\\nb") << QByteArray("a\\\\nb");
    // Control characters with no short escape, DEL and U+0085 each become backslash, x and two
    // lowercase hex digits, while printable characters between them, such as [31m, pass through.
    QTest::newRow("other C0, DEL, C1") << QString::fromUtf8("\x01\x1b[31m\x7f") + QChar(0x85)
                                       << QByteArray("\\x01\\x1b[31m\\x7f\\x85");
    QTest::newRow("NUL in the middle") << QString::fromLatin1("a\0b", 3) << QByteArray("a\\x00b");
    // The two Unicode separators become backslash, u and four hex digits rather than the two-digit
    // form.
    QTest::newRow("line and paragraph separators")
        << QString(QChar(0x2028)) + QChar(0x2029) << QByteArray("\\u2028\\u2029");
}

void TestLogText::escapes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, logged);
    // Both overloads, one taking QString and one taking UTF-8 bytes in a std::string, must give
    // identical bytes for every row.
    QCOMPARE(QByteArray::fromStdString(platform::EscapedForLog(text)), logged);
    QCOMPARE(QByteArray::fromStdString(platform::EscapedForLog(text.toUtf8().toStdString())), logged);
}

void TestLogText::bytesThatAreNotUtf8AreReplaced()
{
    // Byte 0xff is not valid UTF-8, so it is replaced by the three bytes shown instead of being
    // passed on, and the newline after it is still escaped.
    QCOMPARE(QByteArray::fromStdString(platform::EscapedForLog(std::string("a\xff\n"))),
             QByteArray("a\xef\xbf\xbd\\n"));
}

QTEST_APPLESS_MAIN(TestLogText)
#include "tst_logtext.moc"
