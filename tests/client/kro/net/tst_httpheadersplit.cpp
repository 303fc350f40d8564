/*
 * Table-driven Qt tests that pin down how SplitResponseHeaders turns a raw response head into
 * name/value pairs and how ContentLengthOf reads a length from them. Each _data function adds
 * named rows of input and expected output, and the runner calls the matching test once per row,
 * fetching the columns by name and comparing. The rows show several rules: a line ends only at CR
 * LF, and only the first ": " separates name from value. Names keep their case, and a repeated
 * name keeps its last value. The length is found under the exact name "Content-Length", and digits
 * are read until the first non-digit, saturating at the 64-bit maximum.
 */
#include "HttpHeaderSplit.h"

#include <QtTest>

// Registering HttpHeaders with the meta-type system is what lets it be a QTest column and a QFETCH
// type below.
Q_DECLARE_METATYPE(HttpHeaders)

class TestHttpHeaderSplit : public QObject {
    Q_OBJECT
private slots:
    void splitsLinesAtTheFirstSeparator_data();
    void splitsLinesAtTheFirstSeparator();
    void contentLengthIsTheExactNameAsDecimal_data();
    void contentLengthIsTheExactNameAsDecimal();
};

void TestHttpHeaderSplit::splitsLinesAtTheFirstSeparator_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<HttpHeaders>("headers");

    QTest::newRow("status line is a name without value, empty lines skipped")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 5\r\n\r\n")
        << HttpHeaders{{"HTTP/1.1 200 OK", ""}, {"Content-Type", "text/plain"}, {"Content-Length", "5"}};
    QTest::newRow("value keeps later separators") << QByteArray("Location: http://a:1/b\r\nX: a: b\r\n")
                                                  << HttpHeaders{{"Location", "http://a:1/b"}, {"X", "a: b"}};
    QTest::newRow("colon without space is no separator")
        << QByteArray("Content-Length:5\r\n") << HttpHeaders{{"Content-Length:5", ""}};
    QTest::newRow("names keep their letter case") << QByteArray("content-length: 5\r\nContent-Length: 6\r\n")
                                                  << HttpHeaders{{"content-length", "5"}, {"Content-Length", "6"}};
    QTest::newRow("a repeated name keeps its last value")
        << QByteArray("Set-Cookie: a=1\r\nSet-Cookie: b=2\r\n") << HttpHeaders{{"Set-Cookie", "b=2"}};
    QTest::newRow("empty value and last line without CR LF")
        << QByteArray("X-Empty: \r\nX-Last: end") << HttpHeaders{{"X-Empty", ""}, {"X-Last", "end"}};
    // The lone "\n" does not end the line, so "A: 1\nB: 2" is one line, split at its first ": "
    // into name "A" and value "1\nB: 2".
    QTest::newRow("bare LF is not a line end") << QByteArray("A: 1\nB: 2\r\n") << HttpHeaders{{"A", "1\nB: 2"}};
    QTest::newRow("nothing") << QByteArray("\r\n\r\n") << HttpHeaders{};
}

void TestHttpHeaderSplit::splitsLinesAtTheFirstSeparator()
{
    QFETCH(QByteArray, raw);
    QFETCH(HttpHeaders, headers);
    // The string_view points into raw's buffer for exactly raw.size() bytes and is not
    // NUL-terminated, so the split must rely on the length alone.
    QCOMPARE(SplitResponseHeaders(std::string_view(raw.constData(), static_cast<size_t>(raw.size()))), headers);
}

void TestHttpHeaderSplit::contentLengthIsTheExactNameAsDecimal_data()
{
    QTest::addColumn<HttpHeaders>("headers");
    QTest::addColumn<quint64>("length");

    QTest::newRow("decimal") << HttpHeaders{{"Content-Length", "1025"}} << quint64(1025);
    QTest::newRow("absent") << HttpHeaders{{"Content-Type", "text/plain"}} << quint64(0);
    QTest::newRow("lower-case name is not found") << HttpHeaders{{"content-length", "12"}} << quint64(0);
    QTest::newRow("not a number") << HttpHeaders{{"Content-Length", "abc"}} << quint64(0);
    QTest::newRow("negative") << HttpHeaders{{"Content-Length", "-5"}} << quint64(0);
    // Digits are read up to the first non-digit, so "42 bytes" gives 42 rather than being refused
    // as "abc" and "-5" are.
    QTest::newRow("trailing junk after the digits") << HttpHeaders{{"Content-Length", "42 bytes"}} << quint64(42);
    QTest::newRow("largest value") << HttpHeaders{{"Content-Length", "18446744073709551615"}}
                                   << quint64(18446744073709551615ull);
    // Twenty-three nines overflow 64 bits; the result clamps to 18446744073709551615 instead of
    // wrapping to some smaller number.
    QTest::newRow("beyond 64 bits saturates")
        << HttpHeaders{{"Content-Length", "99999999999999999999999"}} << quint64(18446744073709551615ull);
}

void TestHttpHeaderSplit::contentLengthIsTheExactNameAsDecimal()
{
    QFETCH(HttpHeaders, headers);
    QFETCH(quint64, length);
    QCOMPARE(quint64(ContentLengthOf(headers)), length);
}

QTEST_GUILESS_MAIN(TestHttpHeaderSplit)
#include "tst_httpheadersplit.moc"
