// Outside text on its way into a log line: nothing in it can end the line or act on
// a terminal, every escape reads back one way, and readable text stays as it is.
#include "LogText.h"
#include "QtLogText.h"

#include <QTextCodec>
#include <QtTest>

#include <algorithm>

namespace {

bool IsUtf8(const QByteArray& bytes)
{
    QTextCodec::ConverterState state;
    QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    return state.invalidChars == 0 && state.remainingChars == 0;
}

}  // namespace

class TestLogText : public QObject {
    Q_OBJECT
private slots:
    void escapes_data();
    void escapes();
};

void TestLogText::escapes_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("logged");

    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("plain ASCII") << QByteArray("student_1001 entered room 42: ok!")
                                 << QByteArray("student_1001 entered room 42: ok!");
    QTest::newRow("Chinese and other UTF-8 stay")
        << QByteArray("周子轩 课堂\xc2\xa0\xf0\x9f\x98\x80") << QByteArray("周子轩 课堂\xc2\xa0\xf0\x9f\x98\x80");
    QTest::newRow("forged line") << QByteArray("u1\nE1215 00:00:00 fake") << QByteArray(R"(u1\nE1215 00:00:00 fake)");
    QTest::newRow("carriage return and tab") << QByteArray("a\rb\tc") << QByteArray(R"(a\rb\tc)");
    QTest::newRow("other C0 controls") << QByteArray("\x01\x1b[2J\x1f") << QByteArray(R"(\x01\x1b[2J\x1f)");
    QTest::newRow("NUL in the middle and DEL") << QByteArray("a\0b\x7f", 4) << QByteArray(R"(a\x00b\x7f)");
    QTest::newRow("C1 controls") << QByteArray("\xc2\x80\xc2\x85\xc2\x9b"
                                               "2J\xc2\x9f")
                                 << QByteArray(R"(\u0080\u0085\u009b2J\u009f)");
    // A backslash of the text cannot pass for an escape: the literal two characters
    // "\n" and a real line break are told apart.
    QTest::newRow("literal backslash-n beside a line break") << QByteArray("a\\nb\nc") << QByteArray(R"(a\\nb\nc)");
    QTest::newRow("backslash before an escape") << QByteArray("\\\x1b") << QByteArray(R"(\\\x1b)");
    QTest::newRow("line and paragraph separators") << QByteArray("a\xe2\x80\xa8"
                                                                 "b\xe2\x80\xa9"
                                                                 "c")
                                                   << QByteArray(R"(a\u2028b\u2029c)");
    QTest::newRow("their neighbours stay")
        << QByteArray("\xe2\x80\xa7\xe2\x80\xaa") << QByteArray("\xe2\x80\xa7\xe2\x80\xaa");
    // Bytes that are not UTF-8 are written byte by byte, so the line stays UTF-8 and
    // keeps what was sent.
    QTest::newRow("stray continuation byte") << QByteArray("a\x80z") << QByteArray(R"(a\x80z)");
    QTest::newRow("lone lead byte at the end") << QByteArray("a\xc2") << QByteArray(R"(a\xc2)");
    QTest::newRow("lead byte before ASCII") << QByteArray("\xe4\xb8z") << QByteArray(R"(\xe4\xb8z)");
    QTest::newRow("overlong line break") << QByteArray("\xc0\x8a\xe0\x80\x8a") << QByteArray(R"(\xc0\x8a\xe0\x80\x8a)");
    QTest::newRow("overlong C1 control") << QByteArray("\xc1\x85") << QByteArray(R"(\xc1\x85)");
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80") << QByteArray(R"(\xed\xa0\x80)");
    QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << QByteArray(R"(\xf4\x90\x80\x80)");
    QTest::newRow("bytes never in UTF-8") << QByteArray("\xfe\xff") << QByteArray(R"(\xfe\xff)");
    QTest::newRow("long input is written whole")
        << QByteArray("课\n\\").repeated(200000) << QByteArray(R"(课\n\\)").repeated(200000);
}

void TestLogText::escapes()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, logged);
    const QByteArray written =
        QByteArray::fromStdString(common::EscapedForLog(std::string_view(text.constData(), std::size_t(text.size()))));
    QCOMPARE(written, logged);

    // Whatever came in, the line holds no control byte and is UTF-8.
    const auto control = std::find_if(written.cbegin(), written.cend(),
                                      [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
    QVERIFY2(control == written.cend(), written.toHex().constData());
    QVERIFY(IsUtf8(written));

    // The client's QString form writes the same for text that is UTF-8.
    if (IsUtf8(text))
        QCOMPARE(QByteArray::fromStdString(common::EscapedForLog(QString::fromUtf8(text.constData(), text.size()))),
                 logged);
}

QTEST_APPLESS_MAIN(TestLogText)
#include "tst_logtext.moc"
