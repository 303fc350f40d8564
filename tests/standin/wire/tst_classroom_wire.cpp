// The classroom protocol's framing and JSON reading, as every peer of the classroom
// service uses them on outside input.

#include "wire/FrameDecoder.h"
#include "wire/Wire.h"

#include <QtTest>

#include <arpa/inet.h>

#include <string>
#include <vector>

namespace wire = classroom::wire;

namespace {

std::string Prefix(std::uint32_t length)
{
    const std::uint32_t big = htonl(length);
    return std::string(reinterpret_cast<const char*>(&big), sizeof big);
}

Json::Value Parsed(const QByteArray& text)
{
    Json::Value value;
    if (!wire::ParseObject(text.toStdString(), value))
        qFatal("fixture is not a JSON object: %s", text.constData());
    return value;
}

}  // namespace

class ClassroomWireTest : public QObject {
    Q_OBJECT

private slots:
    void decoderReassemblesAnySplit_data();
    void decoderReassemblesAnySplit();
    void decoderHoldsOnlyWhatArrived();
    void decoderRefusesOversizedFrames();
    void parseObjectRefusesWithoutThrowing_data();
    void parseObjectRefusesWithoutThrowing();
    void numbersAndBooleansAreRangeChecked_data();
    void numbersAndBooleansAreRangeChecked();
};

void ClassroomWireTest::decoderReassemblesAnySplit_data()
{
    QTest::addColumn<int>("chunk");
    QTest::newRow("byte by byte") << 1;
    QTest::newRow("pieces of 3") << 3;
    QTest::newRow("pieces of 7") << 7;
    QTest::newRow("all at once") << 1000000;
}

void ClassroomWireTest::decoderReassemblesAnySplit()
{
    QFETCH(int, chunk);
    const std::vector<std::string> payloads{R"({"op":"reply","seq":1})", "", std::string(300, 'x'), "{}"};
    std::string stream;
    for (const std::string& payload : payloads)
        stream += wire::EncodeFrame(payload);
    wire::FrameDecoder decoder;
    std::vector<std::string> decoded;
    std::string payload;
    for (std::size_t at = 0; at < stream.size(); at += std::size_t(chunk)) {
        QVERIFY(decoder.Feed(stream.data() + at, std::min(std::size_t(chunk), stream.size() - at)));
        while (decoder.Next(payload))
            decoded.push_back(payload);
    }
    QCOMPARE(decoded, payloads);
    QCOMPARE(decoder.Buffered(), std::size_t(0));
}

void ClassroomWireTest::decoderHoldsOnlyWhatArrived()
{
    wire::FrameDecoder decoder;
    const std::string start = Prefix(wire::kMaxFrameBytes) + "{\"op\":";
    QVERIFY(decoder.Feed(start.data(), start.size()));
    std::string payload;
    QVERIFY(!decoder.Next(payload));
    QCOMPARE(decoder.Buffered(), start.size());
    QVERIFY(!decoder.Broken());
}

void ClassroomWireTest::decoderRefusesOversizedFrames()
{
    // The second frame announces one byte too many: the first still comes out,
    // then the stream is broken for good.
    wire::FrameDecoder decoder(16);
    const std::string stream = Prefix(2) + "{}" + Prefix(17) + std::string(17, 'x') + Prefix(2) + "{}";
    decoder.Feed(stream.data(), stream.size());
    std::string payload;
    QVERIFY(decoder.Next(payload));
    QCOMPARE(payload, std::string("{}"));
    QVERIFY(!decoder.Next(payload));
    QVERIFY(decoder.Broken());
    QVERIFY(!decoder.Feed("\0\0\0\0", 4));
    QVERIFY(!decoder.Next(payload));
    QCOMPARE(decoder.Buffered(), std::size_t(0));
    // Refused by the writer as well.
    QVERIFY(wire::EncodeFrame(std::string(wire::kMaxFrameBytes + 1, 'x')).empty());
}

void ClassroomWireTest::parseObjectRefusesWithoutThrowing_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("object") << QByteArray(R"({"op":"reply"})") << true;
    QTest::newRow("nested within the limit")
        << (QByteArray("{\"a\":") + QByteArray(900, '[') + QByteArray(900, ']') + "}") << true;
    QTest::newRow("1000 open brackets") << QByteArray(1000, '[') << false;
    QTest::newRow("object nested past the limit") << (QByteArray("{\"a\":") + QByteArray(1200, '[')) << false;
    QTest::newRow("closed arrays past the limit")
        << (QByteArray("{\"a\":") + QByteArray(1100, '[') + QByteArray(1100, ']') + "}") << false;
    QTest::newRow("objects past the limit") << QByteArray("{\"a\":").repeated(1100) << false;
    // Trailing text is not parsed, but stray closers cannot make room for the
    // openers after them either.
    QTest::newRow("stray closers before openers past the limit")
        << (QByteArray("{}") + QByteArray(10, ']') + QByteArray(1001, '[')) << false;
    QTest::newRow("array") << QByteArray("[1]") << false;
    QTest::newRow("number") << QByteArray("1e999") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void ClassroomWireTest::parseObjectRefusesWithoutThrowing()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, accepted);
    Json::Value value(Json::objectValue);
    value["kept"] = true;
    QCOMPARE(wire::ParseObject(text.toStdString(), value), accepted);
    if (!accepted)
        QVERIFY(value["kept"].asBool());  // untouched
}

void ClassroomWireTest::numbersAndBooleansAreRangeChecked_data()
{
    // Read from {"v": <member>} with fallbacks -1 / -1 / false; "null" for a missing member.
    QTest::addColumn<QByteArray>("member");
    QTest::addColumn<qint64>("int64");
    QTest::addColumn<int>("int32");
    QTest::addColumn<bool>("boolean");
    const qint64 big = std::numeric_limits<qint64>::max();
    QTest::newRow("small") << QByteArray("7") << qint64(7) << 7 << true;
    QTest::newRow("zero") << QByteArray("0") << qint64(0) << 0 << false;
    QTest::newRow("whole real") << QByteArray("3.0") << qint64(3) << 3 << true;
    QTest::newRow("fraction") << QByteArray("2.5") << qint64(-1) << -1 << false;
    QTest::newRow("INT64_MAX") << QByteArray("9223372036854775807") << big << -1 << true;
    QTest::newRow("INT64_MIN") << QByteArray("-9223372036854775808") << std::numeric_limits<qint64>::min() << -1
                               << true;
    QTest::newRow("2^63") << QByteArray("9223372036854775808") << qint64(-1) << -1 << false;
    QTest::newRow("2^64-1") << QByteArray("18446744073709551615") << qint64(-1) << -1 << false;
    QTest::newRow("1e19") << QByteArray("1e19") << qint64(-1) << -1 << false;
    QTest::newRow("-1e300") << QByteArray("-1e300") << qint64(-1) << -1 << false;
    QTest::newRow("2^31") << QByteArray("2147483648") << qint64(2147483648LL) << -1 << true;
    QTest::newRow("-2^31") << QByteArray("-2147483648") << qint64(-2147483648LL) << std::numeric_limits<int>::min()
                           << true;
    QTest::newRow("true") << QByteArray("true") << qint64(-1) << -1 << true;
    QTest::newRow("string") << QByteArray("\"5\"") << qint64(-1) << -1 << false;
    QTest::newRow("array") << QByteArray("[5]") << qint64(-1) << -1 << false;
    QTest::newRow("missing") << QByteArray("null") << qint64(-1) << -1 << false;
}

void ClassroomWireTest::numbersAndBooleansAreRangeChecked()
{
    QFETCH(QByteArray, member);
    QFETCH(qint64, int64);
    QFETCH(int, int32);
    QFETCH(bool, boolean);
    const Json::Value object = Parsed("{\"v\":" + member + "}");
    QCOMPARE(qint64(wire::IntMember(object, "v", -1)), int64);
    QCOMPARE(wire::Int32Member(object, "v", -1), int32);
    QCOMPARE(wire::BoolMember(object, "v", false), boolean);
    // Whatever the member is, reading into it as if it were an object gives the fallback.
    const Json::Value& inner = wire::Member(object, "v");
    QVERIFY(wire::Member(inner, "v").isNull());
    QCOMPARE(wire::IntMember(inner, "v", -1), std::int64_t(-1));
    QCOMPARE(wire::StringMember(inner, "v", "none"), std::string("none"));
}

QTEST_GUILESS_MAIN(ClassroomWireTest)
#include "tst_classroom_wire.moc"
