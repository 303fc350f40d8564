// The bracket-depth pre-scan before outside JSON is parsed: what is open at once
// counts, brackets in strings and comments do not, and stray closers make no room.
#include "JsonNesting.h"

#include <QtTest>

#include <string>

namespace {

constexpr int kBound = 64;

std::string Nested(int depth, char open = '[', char close = ']')
{
    return std::string(static_cast<std::size_t>(depth), open) + std::string(static_cast<std::size_t>(depth), close);
}

}  // namespace

class TestJsonNesting : public QObject {
    Q_OBJECT
private slots:
    void nesting_data();
    void nesting();
};

void TestJsonNesting::nesting_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("within");

    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("flat object") << QByteArray(R"({"a":1,"b":[1,2]})") << true;
    QTest::newRow("at the bound") << QByteArray::fromStdString(Nested(kBound)) << true;
    QTest::newRow("one past the bound") << QByteArray::fromStdString(Nested(kBound + 1)) << false;
    QTest::newRow("objects past the bound") << QByteArray::fromStdString(std::string(kBound + 1, '{')) << false;
    QTest::newRow("arrays and objects past the bound")
        << QByteArray::fromStdString(std::string(kBound / 2, '[') + std::string(kBound / 2 + 1, '{')) << false;
    // Siblings do not add up: depth is what is open at once.
    QTest::newRow("many siblings") << QByteArray::fromStdString([&] {
        std::string text = "[";
        for (int i = 0; i < 1000; ++i)
            text += i ? ",[[]]" : "[[]]";
        return text + "]";
    }()) << true;
    QTest::newRow("brackets inside a string")
        << QByteArray::fromStdString("{\"t\":\"" + std::string(1001, '[') + "\"}") << true;
    // An escaped quote does not end the string, so its brackets still do not count.
    QTest::newRow("escaped quote inside a string")
        << QByteArray::fromStdString("[\"\\\"" + std::string(1001, '[') + "\"]") << true;
    QTest::newRow("after a string ends they count")
        << QByteArray::fromStdString("[\"\\\\\"" + std::string(1001, '[')) << false;
    QTest::newRow("closers inside a string do not close")
        << QByteArray::fromStdString(std::string(kBound, '[') + "\"" + std::string(10, ']') + "\"[") << false;
    QTest::newRow("backslash as the last byte") << QByteArray("[\"\\") << true;
    // Comments as jsoncpp skips them: their brackets do not count, a quote in one
    // starts no string, and comment markers inside a string are text.
    QTest::newRow("quote inside a comment") << QByteArray::fromStdString("[1 /*\"*/," + Nested(kBound) + "]") << false;
    QTest::newRow("quote inside a line comment")
        << QByteArray::fromStdString("[1 //\"\n," + Nested(kBound) + "]") << false;
    QTest::newRow("brackets inside a comment")
        << QByteArray::fromStdString("[1 /*" + std::string(1001, '[') + "*/]") << true;
    QTest::newRow("brackets inside a line comment")
        << QByteArray::fromStdString("[1 //" + std::string(1001, '[') + "\r]") << true;
    QTest::newRow("comment markers inside a string")
        << QByteArray::fromStdString("[\"/*\"," + Nested(kBound) + "]") << false;
    QTest::newRow("\"/*/\" does not close") << QByteArray::fromStdString("[/*/" + std::string(1001, '[')) << true;
    QTest::newRow("comment closed, then brackets count")
        << QByteArray::fromStdString("/**/" + Nested(kBound + 1)) << false;
    // Closing brackets with nothing open cannot buy room for more opening ones,
    // wherever they stand.
    QTest::newRow("stray closers first") << QByteArray::fromStdString(std::string(100, ']') +
                                                                      std::string(kBound + 1, '['))
                                         << false;
    QTest::newRow("stray closers after a value")
        << QByteArray::fromStdString("{}" + std::string(10, '}') + std::string(kBound + 1, '{')) << false;
    QTest::newRow("stray closers then within the bound")
        << QByteArray::fromStdString(std::string(100, ']') + Nested(kBound)) << true;
    QTest::newRow("classmate's 2 KB message") << QByteArray::fromStdString(Nested(1001)) << false;
}

void TestJsonNesting::nesting()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, within);
    QCOMPARE(common::NestingWithin(std::string_view(text.constData(), std::size_t(text.size())), kBound), within);
}

QTEST_APPLESS_MAIN(TestJsonNesting)
#include "tst_json_nesting.moc"
