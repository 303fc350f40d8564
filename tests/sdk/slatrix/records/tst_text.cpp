// UTF-8 / UTF-16 conversions and ReplaceAll.

#include "SlatrixText.h"

#include <QtTest>

// A data-driven test: each _data function lists rows, and the function of the same name converts
// each row and compares the result.
class TestText : public QObject {
    Q_OBJECT

private slots:
    // Bad UTF-8 becomes U+FFFD. A cut-off sequence gives one replacement for the whole fragment,
    // while the overlong, surrogate and out-of-range rows expect one replacement for every byte.
    void utf8ToUtf16_data()
    {
        QTest::addColumn<QByteArray>("utf8");
        QTest::addColumn<QString>("utf16");
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("ascii") << QByteArray("board://init") << QStringLiteral("board://init");
        QTest::newRow("chinese") << QByteArray("\xe6\x95\x99\xe5\xae\xa4") << QString::fromUtf8("教室");
        QTest::newRow("astral") << QByteArray("a\xf0\x9f\x98\x80z") << QString::fromUtf8("a\xf0\x9f\x98\x80z");
        // The explicit length keeps the NUL byte, and the conversion must carry it through instead
        // of stopping there.
        QTest::newRow("embedded nul") << QByteArray("a\0b", 3)
                                      << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b"));
        QTest::newRow("lone continuation")
            << QByteArray("a\x80z") << QString(QStringLiteral("a") + QChar(0xFFFD) + QStringLiteral("z"));
        QTest::newRow("truncated sequence") << QByteArray("a\xe6\x95") << QString(QStringLiteral("a") + QChar(0xFFFD));
        QTest::newRow("truncated then ascii")
            << QByteArray("\xe6\x95z") << QString(QChar(0xFFFD) + QStringLiteral("z"));
        QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << QString(QString(QChar(0xFFFD)) + QChar(0xFFFD));
        QTest::newRow("encoded surrogate")
            << QByteArray("\xed\xa0\x80") << QString(QString(QChar(0xFFFD)) + QChar(0xFFFD) + QChar(0xFFFD));
        QTest::newRow("above U+10FFFF") << QByteArray("\xf4\x90\x80\x80")
                                        << QString(QString(QChar(0xFFFD)) + QChar(0xFFFD) + QChar(0xFFFD) +
                                                   QChar(0xFFFD));
        QTest::newRow("invalid lead byte") << QByteArray("\xff") << QString(QChar(0xFFFD));
    }

    void utf8ToUtf16()
    {
        QFETCH(QByteArray, utf8);
        QFETCH(QString, utf16);
        // toStdString uses the array's size, so embedded NULs reach the converter.
        const std::u16string converted = slatrix::Utf8ToUtf16(utf8.toStdString());
        // The explicit size lets the compared string hold NULs too.
        QCOMPARE(QString::fromUtf16(converted.data(), int(converted.size())), utf16);
    }

    // Unpaired surrogates, including a low one placed before a high one, are not joined into a
    // code point. Each is replaced on its own, so the swapped pair gives two replacements.
    void utf16ToUtf8_data()
    {
        QTest::addColumn<QString>("utf16");
        QTest::addColumn<QByteArray>("utf8");
        QTest::newRow("empty") << QString() << QByteArray();
        QTest::newRow("chinese") << QString::fromUtf8("白板") << QByteArray("\xe7\x99\xbd\xe6\x9d\xbf");
        QTest::newRow("astral") << QString::fromUtf8("\xf0\x9f\x98\x80") << QByteArray("\xf0\x9f\x98\x80");
        QTest::newRow("two-byte") << QString(QChar(0xE9)) << QByteArray("\xc3\xa9");
        // The literal is split in two because a hex escape would otherwise take the following b as
        // one more hex digit.
        QTest::newRow("lone high surrogate") << QString(QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"))
                                             << QByteArray("a\xef\xbf\xbd"
                                                           "b");
        QTest::newRow("lone low surrogate at end") << QString(QChar(0xDC00)) << QByteArray("\xef\xbf\xbd");
        QTest::newRow("swapped pair") << QString(QString(QChar(0xDC00)) + QChar(0xD800))
                                      << QByteArray("\xef\xbf\xbd\xef\xbf\xbd");
    }

    void utf16ToUtf8()
    {
        QFETCH(QString, utf16);
        QFETCH(QByteArray, utf8);
        // Qt's 16-bit code units are read as char16_t, which has the same width, and the size is
        // given explicitly.
        const std::u16string source(reinterpret_cast<const char16_t*>(utf16.utf16()), size_t(utf16.size()));
        QCOMPARE(QByteArray::fromStdString(slatrix::Utf16ToUtf8(source)), utf8);
    }

    // Replacement goes from left to right without overlaps and resumes after each inserted text.
    void replaceAll_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<QByteArray>("result");
        // The search resumes after the inserted text, so a replacement that contains from is not
        // matched again and cannot loop.
        QTest::newRow("doubled backslash does not loop")
            << QByteArray("a\\b") << QByteArray("\\") << QByteArray("\\\\") << QByteArray("a\\\\b");
        QTest::newRow("every occurrence")
            << QByteArray("x'y'z") << QByteArray("'") << QByteArray("\\'") << QByteArray("x\\'y\\'z");
        // Only the newlines are removed and the carriage return stays, so a\r\nb\n gives a\rb.
        QTest::newRow("removal") << QByteArray("a\r\nb\n") << QByteArray("\n") << QByteArray() << QByteArray("a\rb");
        QTest::newRow("not found") << QByteArray("abc") << QByteArray("d") << QByteArray("e") << QByteArray("abc");
        // In aaa the first two a match and become b, and the last a is left over, giving ba.
        QTest::newRow("adjacent") << QByteArray("aaa") << QByteArray("aa") << QByteArray("b") << QByteArray("ba");
        // An empty from returns the text unchanged.
        QTest::newRow("empty from") << QByteArray("abc") << QByteArray() << QByteArray("x") << QByteArray("abc");
    }

    void replaceAll()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(QByteArray, result);
        QCOMPARE(
            QByteArray::fromStdString(slatrix::ReplaceAll(text.toStdString(), from.toStdString(), to.toStdString())),
            result);
    }
};

QTEST_APPLESS_MAIN(TestText)
#include "tst_text.moc"
