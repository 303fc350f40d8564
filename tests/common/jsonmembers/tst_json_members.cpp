// The lenient member readers: one contract, checked row by row against both JSON
// libraries the tree parses with (jsoncpp and rapidjson).

#include "JsonMembers.h"
#include "RapidJsonMembers.h"

#include <QtTest>

#include <json/reader.h>

#include <limits>
#include <memory>
#include <string>

namespace {

// Parses a fixture with jsoncpp's default builder settings and returns the value. qFatal ends the
// whole test run if the text does not parse, so every fixture must be valid JSON.
Json::Value ParsedByJsoncpp(const QByteArray& text)
{
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    if (!reader->parse(text.constData(), text.constData() + text.size(), &value, &errors))
        qFatal("fixture is not JSON for jsoncpp: %s", text.constData());
    return value;
}

// Fills a caller-owned document in place; the caller keeps it alive while ReadMember reads from
// it. A fixture that does not parse ends the test run, just as with jsoncpp.
void ParseByRapidJson(const QByteArray& text, rapidjson::Document& document)
{
    document.Parse(text.constData(), std::size_t(text.size()));
    if (document.HasParseError())
        qFatal("fixture is not JSON for rapidjson: %s", text.constData());
}

// What one value reads as with every reader; an invalid QVariant is "reads as missing".
struct Reading {
    QVariant text;
    QVariant int64;
    QVariant int32;
    QVariant boolean;
    QString kind;  // "object" or "array" when ObjectMember or ArrayMember hand the member back
    // Results of the ...Member readers, which return a fallback instead of reporting failure.
    QString textOrFallback;
    qint64 int64OrFallback = 0;
    int int32OrFallback = 0;
    // The boolean is read with both fallbacks. A missing value yields true here and false in
    // boolOrFalse, while a real false yields false in both.
    bool boolOrTrue = false;
    bool boolOrFalse = false;
};

// Runs every reader on member "v" of one value. The same body serves jsoncpp and rapidjson because
// the common readers are called by the same names for both. Results go into a Reading for
// comparison with a row.
template <typename Value>
Reading ReadMember(const Value& object)
{
    Reading reading;
    // Taken once, so its address can be compared with what ObjectMember and ArrayMember return.
    const Value& member = common::Member(object, "v");
    std::string text;
    std::int64_t int64 = 0;
    int int32 = 0;
    bool boolean = false;
    if (common::ToString(member, text))
        reading.text = QString::fromStdString(text);
    if (common::ToInt64(member, int64))
        reading.int64 = qlonglong(int64);
    if (common::ToInt32(member, int32))
        reading.int32 = int32;
    if (common::ToBool(member, boolean))
        reading.boolean = boolean;
    // ObjectMember returns this same member only when "v" holds an object; otherwise it returns
    // some other value. Address identity is what tells a handed-back member from a substitute.
    if (&common::ObjectMember(object, "v") == &member)
        reading.kind = "object";
    if (&common::ArrayMember(object, "v") == &member)
        reading.kind = "array";

    // The ...Member readers, with fallbacks no row reads as.
    reading.textOrFallback = QString::fromStdString(common::StringMember(object, "v", "(none)"));
    reading.int64OrFallback = common::Int64Member(object, "v", 42);
    reading.int32OrFallback = common::Int32Member(object, "v", 42);
    reading.boolOrTrue = common::BoolMember(object, "v", true);
    reading.boolOrFalse = common::BoolMember(object, "v", false);
    return reading;
}

// A default QVariant is invalid; rows use it where a reader must fail.
const QVariant kMissing;

}  // namespace

class JsonMembersTest : public QObject {
    Q_OBJECT

private slots:
    void membersReadAlikeWithBothParsers_data();
    void membersReadAlikeWithBothParsers();
    void valuesThatAreNoObjectHaveNoMembers_data();
    void valuesThatAreNoObjectHaveNoMembers();
};

// Each row gives one object text and the expected result of each reader on its "v" member, plus
// the kind when ObjectMember or ArrayMember hands the member back.
void JsonMembersTest::membersReadAlikeWithBothParsers_data()
{
    QTest::addColumn<QByteArray>("object");
    QTest::addColumn<QVariant>("text");
    QTest::addColumn<QVariant>("int64");
    QTest::addColumn<QVariant>("int32");
    QTest::addColumn<QVariant>("boolean");
    QTest::addColumn<QString>("kind");
    // qlonglong matches the type ReadMember stores for 64-bit results, so expected and actual
    // QVariants are built from the same type. The LL literals in the rows below serve the same
    // purpose.
    const qlonglong int64Max = std::numeric_limits<qint64>::max();
    const qlonglong int64Min = std::numeric_limits<qint64>::min();
    const QVariant yes(true);
    const QVariant no(false);

    // Every number reads as a boolean: non-zero is true, and 0 and -0.0 are false.
    QTest::newRow("small") << QByteArray(R"({"v":7})") << kMissing << QVariant(7LL) << QVariant(7) << yes << "";
    QTest::newRow("zero") << QByteArray(R"({"v":0})") << kMissing << QVariant(0LL) << QVariant(0) << no << "";
    QTest::newRow("negative zero") << QByteArray(R"({"v":-0.0})") << kMissing << QVariant(0LL) << QVariant(0) << no
                                   << "";
    // A real with no fraction reads as an integer, as 3.0 and 1e2 (100) show. A real with a
    // fraction, such as 2.5 or -0.25, reads as missing for both integer readers.
    QTest::newRow("whole real") << QByteArray(R"({"v":3.0})") << kMissing << QVariant(3LL) << QVariant(3) << yes << "";
    QTest::newRow("exponent") << QByteArray(R"({"v":1e2})") << kMissing << QVariant(100LL) << QVariant(100) << yes
                              << "";
    QTest::newRow("fraction") << QByteArray(R"({"v":2.5})") << kMissing << kMissing << kMissing << yes << "";
    QTest::newRow("small fraction") << QByteArray(R"({"v":-0.25})") << kMissing << kMissing << kMissing << yes << "";
    // INT64_MAX fits 64 bits but not 32, so only the 64-bit reader accepts it.
    QTest::newRow("INT64_MAX") << QByteArray(R"({"v":9223372036854775807})") << kMissing << QVariant(int64Max)
                               << kMissing << yes << "";
    QTest::newRow("INT64_MIN") << QByteArray(R"({"v":-9223372036854775808})") << kMissing << QVariant(int64Min)
                               << kMissing << yes << "";
    // -2^63 is exact as a double and in range, so even the real form reads as INT64_MIN.
    QTest::newRow("-2^63 as a real") << QByteArray(R"({"v":-9223372036854775808.0})") << kMissing << QVariant(int64Min)
                                     << kMissing << yes << "";
    // Values above INT64_MAX read as missing for both integer readers, whether written as integers
    // or reals: 2^63, 2^64-1 and 1e19 (above about 9.22e18).
    QTest::newRow("2^63") << QByteArray(R"({"v":9223372036854775808})") << kMissing << kMissing << kMissing << yes
                          << "";
    QTest::newRow("2^64-1") << QByteArray(R"({"v":18446744073709551615})") << kMissing << kMissing << kMissing << yes
                            << "";
    QTest::newRow("1e19") << QByteArray(R"({"v":1e19})") << kMissing << kMissing << kMissing << yes << "";
    QTest::newRow("-1e300") << QByteArray(R"({"v":-1e300})") << kMissing << kMissing << kMissing << yes << "";
    // The 32-bit bounds are exact: -2^31 fits in int, while 2^31 and -2^31-1 do not.
    QTest::newRow("2^31") << QByteArray(R"({"v":2147483648})") << kMissing << QVariant(2147483648LL) << kMissing << yes
                          << "";
    QTest::newRow("-2^31") << QByteArray(R"({"v":-2147483648})") << kMissing << QVariant(-2147483648LL)
                           << QVariant(std::numeric_limits<int>::min()) << yes << "";
    QTest::newRow("-2^31-1") << QByteArray(R"({"v":-2147483649})") << kMissing << QVariant(-2147483649LL) << kMissing
                             << yes << "";
    QTest::newRow("true") << QByteArray(R"({"v":true})") << kMissing << kMissing << kMissing << yes << "";
    QTest::newRow("false") << QByteArray(R"({"v":false})") << kMissing << kMissing << kMissing << no << "";
    // Texts are never converted: "5" is no number and "true" is no boolean.
    QTest::newRow("number as text") << QByteArray(R"({"v":"5"})") << QVariant("5") << kMissing << kMissing << kMissing
                                    << "";
    QTest::newRow("boolean as text") << QByteArray(R"({"v":"true"})") << QVariant("true") << kMissing << kMissing
                                     << kMissing << "";
    QTest::newRow("empty text") << QByteArray(R"({"v":""})") << QVariant("") << kMissing << kMissing << kMissing << "";
    QTest::newRow("escaped UTF-8 text") << QByteArray(R"({"v":"\u5b66\u751f\n"})") << QVariant("学生\n") << kMissing
                                        << kMissing << kMissing << "";
    // Arrays and objects read as missing for every scalar reader. Only the kind column sees them.
    QTest::newRow("array") << QByteArray(R"({"v":[5]})") << kMissing << kMissing << kMissing << kMissing << "array";
    QTest::newRow("object") << QByteArray(R"({"v":{"v":5}})") << kMissing << kMissing << kMissing << kMissing
                            << "object";
    // Null and an absent key read the same for every reader.
    QTest::newRow("null") << QByteArray(R"({"v":null})") << kMissing << kMissing << kMissing << kMissing << "";
    QTest::newRow("missing") << QByteArray(R"({"w":5})") << kMissing << kMissing << kMissing << kMissing << "";
}

// Parses each fixture with both libraries and checks both readings against the same row.
void JsonMembersTest::membersReadAlikeWithBothParsers()
{
    QFETCH(QByteArray, object);
    QFETCH(QVariant, text);
    QFETCH(QVariant, int64);
    QFETCH(QVariant, int32);
    QFETCH(QVariant, boolean);
    QFETCH(QString, kind);

    rapidjson::Document document;
    ParseByRapidJson(object, document);
    // The explicit template argument makes the document read as a rapidjson::Value rather than as
    // its Document type.
    const Reading readings[] = {ReadMember(ParsedByJsoncpp(object)), ReadMember<rapidjson::Value>(document)};
    for (const Reading& reading : readings) {
        QCOMPARE(reading.text, text);
        QCOMPARE(reading.int64, int64);
        QCOMPARE(reading.int32, int32);
        QCOMPARE(reading.boolean, boolean);
        QCOMPARE(reading.kind, kind);
        // A ...Member reader returns what its To... reader produced when that succeeded, else its
        // fallback; in the "fraction" row, for instance, Int64Member gives 42.
        QCOMPARE(reading.textOrFallback, text.isValid() ? text.toString() : QString("(none)"));
        QCOMPARE(reading.int64OrFallback, int64.isValid() ? int64.toLongLong() : 42);
        QCOMPARE(reading.int32OrFallback, int32.isValid() ? int32.toInt() : 42);
        QCOMPARE(reading.boolOrTrue, boolean.isValid() ? boolean.toBool() : true);
        QCOMPARE(reading.boolOrFalse, boolean.isValid() ? boolean.toBool() : false);
    }
}

// None of these values is an object, so none of them has a member "v", even the array whose
// element does.
void JsonMembersTest::valuesThatAreNoObjectHaveNoMembers_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("array") << QByteArray(R"([{"v":5}])");
    QTest::newRow("text") << QByteArray(R"("v")");
    QTest::newRow("number") << QByteArray("5");
    QTest::newRow("boolean") << QByteArray("true");
    QTest::newRow("null") << QByteArray("null");
}

// jsoncpp's own operator[] throws on arrays, texts and numbers; the readers never do.
void JsonMembersTest::valuesThatAreNoObjectHaveNoMembers()
{
    QFETCH(QByteArray, value);
    rapidjson::Document document;
    ParseByRapidJson(value, document);
    const Reading readings[] = {ReadMember(ParsedByJsoncpp(value)), ReadMember<rapidjson::Value>(document)};
    for (const Reading& reading : readings) {
        QVERIFY(!reading.text.isValid());
        QVERIFY(!reading.int64.isValid());
        QVERIFY(!reading.boolean.isValid());
        QVERIFY(reading.kind.isEmpty());
    }
    // On a value that is no object, Member yields null, while ObjectMember and ArrayMember yield
    // an empty value of the asked kind, so a caller can iterate the result without a type check.
    const Json::Value jsoncpp = ParsedByJsoncpp(value);
    QVERIFY(common::Member(jsoncpp, "v").isNull());
    QVERIFY(common::ObjectMember(jsoncpp, "v").isObject() && common::ObjectMember(jsoncpp, "v").empty());
    QVERIFY(common::ArrayMember(jsoncpp, "v").isArray() && common::ArrayMember(jsoncpp, "v").empty());
    // Same contract for rapidjson, reading the Document directly.
    QVERIFY(common::Member(document, "v").IsNull());
    QVERIFY(common::ObjectMember(document, "v").IsObject() && common::ObjectMember(document, "v").ObjectEmpty());
    QVERIFY(common::ArrayMember(document, "v").IsArray() && common::ArrayMember(document, "v").Empty());
}

QTEST_APPLESS_MAIN(JsonMembersTest)
#include "tst_json_members.moc"
