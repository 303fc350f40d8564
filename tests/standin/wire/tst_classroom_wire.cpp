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

// Builds the 4-byte big-endian length prefix by hand, so tests can announce lengths the encoder
// would refuse or send a prefix in pieces; Prefix(2) gives the bytes 00 00 00 02.
std::string Prefix(std::uint32_t length)
{
    const std::uint32_t big = htonl(length);
    return std::string(reinterpret_cast<const char*>(&big), sizeof big);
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
};

void ClassroomWireTest::decoderReassemblesAnySplit_data()
{
    QTest::addColumn<int>("chunk");
    QTest::newRow("byte by byte") << 1;
    QTest::newRow("pieces of 3") << 3;
    QTest::newRow("pieces of 7") << 7;
    // A chunk far larger than the stream hands the whole stream to one Feed call, because the loop
    // clamps each piece with std::min.
    QTest::newRow("all at once") << 1000000;
}

void ClassroomWireTest::decoderReassemblesAnySplit()
{
    QFETCH(int, chunk);
    // The empty payload checks a zero-length frame, and the 300-byte one needs a length above 255,
    // so two prefix bytes are nonzero.
    const std::vector<std::string> payloads{R"({"op":"reply","seq":1})", "", std::string(300, 'x'), "{}"};
    std::string stream;
    for (const std::string& payload : payloads)
        stream += wire::EncodeFrame(payload);
    wire::FrameDecoder decoder;
    std::vector<std::string> decoded;
    std::string payload;
    for (std::size_t at = 0; at < stream.size(); at += std::size_t(chunk)) {
        QVERIFY(decoder.Feed(stream.data() + at, std::min(std::size_t(chunk), stream.size() - at)));
        // One Feed can complete several frames, so every finished payload is drained before the
        // next piece arrives.
        while (decoder.Next(payload))
            decoded.push_back(payload);
    }
    QCOMPARE(decoded, payloads);
    // After the last frame nothing may stay behind in the buffer.
    QCOMPARE(decoder.Buffered(), std::size_t(0));
}

void ClassroomWireTest::decoderHoldsOnlyWhatArrived()
{
    wire::FrameDecoder decoder;
    // The largest length the decoder accepts, of which only the first 2 bytes are fed at first.
    const std::string prefix = Prefix(wire::kMaxFrameBytes);
    QVERIFY(decoder.Feed(prefix.data(), 2));
    QCOMPARE(decoder.NextFrameBytes(), std::size_t(0));  // its length has not come yet
    const std::string start = prefix.substr(2) + "{\"op\":";
    QVERIFY(decoder.Feed(start.data(), start.size()));
    std::string payload;
    QVERIFY(!decoder.Next(payload));
    // Buffered counts only the bytes that came: the first 2 plus 2 more prefix bytes and 6 payload
    // bytes make 10, not the announced frame size.
    QCOMPARE(decoder.Buffered(), start.size() + 2);
    // Once the whole prefix is in, NextFrameBytes reports the full frame, 4 prefix bytes plus the
    // announced payload, though only 6 payload bytes are held.
    QCOMPARE(decoder.NextFrameBytes(), std::size_t(4 + wire::kMaxFrameBytes));
    QVERIFY(!decoder.Broken());
}

void ClassroomWireTest::decoderRefusesOversizedFrames()
{
    // The second frame announces one byte too many: the first still comes out,
    // then the stream is broken for good.
    wire::FrameDecoder decoder(16);
    // The valid frame after the oversized one is never delivered, because decoding stops at the
    // bad prefix.
    const std::string stream = Prefix(2) + "{}" + Prefix(17) + std::string(17, 'x') + Prefix(2) + "{}";
    decoder.Feed(stream.data(), stream.size());
    std::string payload;
    QVERIFY(decoder.Next(payload));
    QCOMPARE(payload, std::string("{}"));
    QVERIFY(!decoder.Next(payload));
    QVERIFY(decoder.Broken());
    // A broken decoder refuses new input and holds no bytes.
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
    // With the outer object, 900 nested arrays still pass, while the rows below show that 1000 or
    // more openers are refused whether closed or not.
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
    // Refused because the top level is not an object.
    QTest::newRow("number") << QByteArray("1e999") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void ClassroomWireTest::parseObjectRefusesWithoutThrowing()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, accepted);
    // The output starts as an object with a marker member, so a refused parse can be seen to leave
    // it as it was.
    Json::Value value(Json::objectValue);
    value["kept"] = true;
    QCOMPARE(wire::ParseObject(text.toStdString(), value), accepted);
    if (!accepted)
        QVERIFY(value["kept"].asBool());  // untouched
}

QTEST_GUILESS_MAIN(ClassroomWireTest)
#include "tst_classroom_wire.moc"
