// The classroom protocol's framing and JSON reading, as every peer of the classroom
// service uses them on outside input.

#include "wire/FrameDecoder.h"
#include "wire/LogText.h"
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
    void logTextEscapesControlCharacters_data();
    void logTextEscapesControlCharacters();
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

void ClassroomWireTest::logTextEscapesControlCharacters_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("logged");
    QTest::newRow("plain") << QByteArray("student_1001") << QByteArray("student_1001");
    QTest::newRow("line break") << QByteArray("a\nb\r\tc") << QByteArray(R"(a\nb\r\tc)");
    QTest::newRow("escape sequence") << QByteArray("\x1b[2J") << QByteArray(R"(\x1b[2J)");
    QTest::newRow("nul and DEL") << QByteArray("a\0b\x7f", 4) << QByteArray(R"(a\x00b\x7f)");
    QTest::newRow("backslash") << QByteArray(R"(a\nb)") << QByteArray(R"(a\\nb)");
    QTest::newRow("C1 control") << QByteArray("a\xc2\x9b"
                                              "2J")
                                << QByteArray(R"(a\u009b2J)");
    QTest::newRow("other UTF-8") << QByteArray("学生\xc2\xa0") << QByteArray("学生\xc2\xa0");
    QTest::newRow("lone lead byte at the end") << QByteArray("a\xc2") << QByteArray("a\xc2");
}

void ClassroomWireTest::logTextEscapesControlCharacters()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, logged);
    QCOMPARE(QByteArray::fromStdString(wire::LogText(text.toStdString())), logged);
}

QTEST_GUILESS_MAIN(ClassroomWireTest)
#include "tst_classroom_wire.moc"
