// Outside JSON read through the guarded reader: deep nesting is refused before any
// parser recurses, parser exceptions never escape, ordinary texts read as before.
#include "GuardedJson.h"
#include "GuardedRapidJson.h"

#include <QtTest>

#include <string>

using common::JsonRead;

Q_DECLARE_METATYPE(common::JsonRead)

namespace {

std::string Nested(int depth, char open = '[', char close = ']')
{
    return std::string(static_cast<std::size_t>(depth), open) + std::string(static_cast<std::size_t>(depth), close);
}

}  // namespace

class TestGuardedJson : public QObject {
    Q_OBJECT
private slots:
    void everyParserReadsAlike_data();
    void everyParserReadsAlike();
    void trailingTextOnlyWhenAsked();
};

void TestGuardedJson::everyParserReadsAlike_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<JsonRead>("result");

    QTest::newRow("object") << QByteArray(R"({"type":"1","to":"all"})") << JsonRead::Ok;
    QTest::newRow("array") << QByteArray("[1,[2,[3]]]") << JsonRead::Ok;
    QTest::newRow("at the bound") << QByteArray::fromStdString(Nested(common::kMaxJsonNesting)) << JsonRead::Ok;
    QTest::newRow("not JSON") << QByteArray("hello") << JsonRead::Malformed;
    QTest::newRow("unterminated") << QByteArray(R"({"a":[1,2)") << JsonRead::Malformed;
    QTest::newRow("empty") << QByteArray() << JsonRead::Malformed;
    // jsoncpp throws at its own stack limit (1000) and Qt stops at 1024; both are
    // refused here before they parse.
    QTest::newRow("1,001 arrays") << QByteArray::fromStdString(Nested(1001)) << JsonRead::TooDeep;
    QTest::newRow("100,000 objects") << QByteArray::fromStdString(std::string(100000, '{')) << JsonRead::TooDeep;
    QTest::newRow("deep inside an object")
        << QByteArray::fromStdString("{\"data\":" + Nested(2000) + "}") << JsonRead::TooDeep;
    // Comments are no JSON: where a value is due, every parser refuses one. A quote
    // inside one starts no string for the pre-scan, so the brackets after it count.
    QTest::newRow("quote in a comment before the value")
        << QByteArray::fromStdString("/*\"*/" + Nested(100)) << JsonRead::TooDeep;
    QTest::newRow("line comment before a value") << QByteArray("[1, // note\n2]") << JsonRead::Malformed;
    QTest::newRow("quote in a comment after a value")
        << QByteArray::fromStdString("[1 /*\"*/," + Nested(100) + "]") << JsonRead::TooDeep;
}

void TestGuardedJson::everyParserReadsAlike()
{
    QFETCH(QByteArray, text);
    QFETCH(JsonRead, result);
    const std::string_view view(text.constData(), std::size_t(text.size()));

    Json::Value value(42);
    QCOMPARE(common::ReadJson(view, value, "Test text"), result);
    QCOMPARE(value.isNull(), result != JsonRead::Ok);

    QJsonDocument document = QJsonDocument::fromJson("[1]");
    QCOMPARE(common::ReadJson(text, document, "Test text"), result);
    QCOMPARE(document.isNull(), result != JsonRead::Ok);

    rapidjson::Document rapid;
    rapid.SetObject();
    QCOMPARE(common::ReadRapidJson(view, rapid, "Test text"), result);
    QCOMPARE(rapid.IsNull(), result != JsonRead::Ok);
}

void TestGuardedJson::trailingTextOnlyWhenAsked()
{
    Json::Value value;
    QCOMPARE(common::ReadJson(R"({"a":1} tail)", value, "Test text"), JsonRead::Ok);
    QCOMPARE(value["a"].asInt(), 1);
    QCOMPARE(common::ReadJson(R"({"a":1} tail)", value, "Test text", true), JsonRead::Malformed);
    QCOMPARE(common::ReadJson("{\"a\":1}\n", value, "Test text", true), JsonRead::Ok);
}

QTEST_GUILESS_MAIN(TestGuardedJson)
#include "tst_guarded_json.moc"
