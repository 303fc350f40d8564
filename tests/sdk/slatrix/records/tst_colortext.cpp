// Colour texts to and from the board page, under a process locale whose decimal
// separator is a comma: the page's texts must not change with it.

#include "SlatrixColorText.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <clocale>
#include <cstdio>

// Registers SlatrixColor with Qt's meta-type system so that QTest::addColumn and QFETCH can carry
// it in data rows.
Q_DECLARE_METATYPE(SlatrixColor)

namespace {

// Switches only LC_NUMERIC to a German UTF-8 locale, whose decimal separator is a comma, and
// returns whether the switch took effect. The whole test case relies on that result.
bool UseCommaLocale(QTemporaryDir& localeDir)
{
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        return true;
    // The machine has no compiled German locale: build one from the locale sources.
    const QString target = localeDir.filePath(QStringLiteral("de_DE.UTF-8"));
    // The exit code of localedef is not checked; success is judged only by the setlocale call
    // below.
    QProcess::execute(QStringLiteral("localedef"), {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                                                    QStringLiteral("UTF-8"), target});
    // LOCPATH has to be set before the second setlocale call so that the C library looks in the
    // folder where the locale was just built.
    qputenv("LOCPATH", localeDir.path().toLocal8Bit());
    return std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
}

}  // namespace

// Tests colour text in both directions under the comma locale that initTestCase sets once. Every
// later test relies on that locale still being active.
class TestColorText : public QObject {
    Q_OBJECT

private:
    // Holds the locale built by UseCommaLocale. As a member it lives as long as the test object,
    // so the locale files stay on disk for every test.
    QTemporaryDir localeDir_;

private slots:
    void initTestCase()
    {
        QVERIFY(localeDir_.isValid());
        QVERIFY2(UseCommaLocale(localeDir_), "no locale with a decimal comma could be set");
        // Proves the comma locale is active, because printf-style formatting of 0.5 now writes a
        // comma.
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%.1f", 0.5);
        QCOMPARE(QByteArray(buffer), QByteArray("0,5"));
    }

    void toColorText_data()
    {
        QTest::addColumn<SlatrixColor>("color");
        QTest::addColumn<QByteArray>("text");
        // Alpha is written as a/255 with six decimals and a dot in every locale, for example
        // 128/255 = 0.501961 and 1/255 = 0.003922. Red, green and blue stay whole numbers.
        QTest::newRow("opaque red") << SlatrixColor{255, 0, 0, 255} << QByteArray("rgba(255, 0, 0, 1.000000)");
        QTest::newRow("half alpha") << SlatrixColor{0, 0, 0, 128} << QByteArray("rgba(0, 0, 0, 0.501961)");
        QTest::newRow("alpha 127") << SlatrixColor{0, 0, 0, 127} << QByteArray("rgba(0, 0, 0, 0.498039)");
        QTest::newRow("transparent") << SlatrixColor{0, 0, 0, 0} << QByteArray("rgba(0, 0, 0, 0.000000)");
        QTest::newRow("white") << SlatrixColor{255, 255, 255, 255} << QByteArray("rgba(255, 255, 255, 1.000000)");
        QTest::newRow("mixed") << SlatrixColor{61, 147, 9, 1} << QByteArray("rgba(61, 147, 9, 0.003922)");
    }

    void toColorText()
    {
        QFETCH(SlatrixColor, color);
        QFETCH(QByteArray, text);
        QCOMPARE(QByteArray::fromStdString(slatrix::ToColorText(color)), text);
    }

    void parseColorText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<SlatrixColor>("color");
        QTest::newRow("opaque red") << QByteArray("rgba(255, 0, 0, 1.000000)") << SlatrixColor{255, 0, 0, 255};
        // Reading multiplies the fraction by 255 and drops the fraction part: 0.501961 × 255 ≈
        // 128.0001 gives 128.
        QTest::newRow("half alpha") << QByteArray("rgba(0, 0, 0, 0.501961)") << SlatrixColor{0, 0, 0, 128};
        // Single-precision product 126.99995 is truncated, not rounded.
        QTest::newRow("alpha 127 reads 126") << QByteArray("rgba(0, 0, 0, 0.498039)") << SlatrixColor{0, 0, 0, 126};
        // A whole-number alpha is still read as a fraction of 255, so 1 gives 255.
        QTest::newRow("integer alpha") << QByteArray("rgba(61, 147, 255, 1)") << SlatrixColor{61, 147, 255, 255};
        // 0.5 × 255 = 127.5, which truncates to 127.
        QTest::newRow("no spaces") << QByteArray("rgba(1,2,3,0.5)") << SlatrixColor{1, 2, 3, 127};
        // A space before a comma stops the read after the first channel. The channel already read
        // is kept and the rest stay zero.
        QTest::newRow("extra spaces") << QByteArray("rgba(  1 ,  2, 3 , 0.5 )") << SlatrixColor{1, 0, 0, 0};
        // Forms other than rgba(...) are not read at all and give the zero colour.
        QTest::newRow("hex form") << QByteArray("#ff0000") << SlatrixColor{0, 0, 0, 0};
        QTest::newRow("rgb form") << QByteArray("rgb(10, 20, 30)") << SlatrixColor{0, 0, 0, 0};
        // Channels read before a missing or unreadable value are kept, and the later ones stay
        // zero.
        QTest::newRow("alpha missing") << QByteArray("rgba(10, 20, 30)") << SlatrixColor{10, 20, 30, 0};
        QTest::newRow("alpha unreadable") << QByteArray("rgba(10, 20, 30, x)") << SlatrixColor{10, 20, 30, 0};
        QTest::newRow("blue missing") << QByteArray("rgba(10, 20)") << SlatrixColor{10, 20, 0, 0};
        // The comma ends the alpha number, so it reads 0 rather than 0.5, which would have given
        // 127.
        QTest::newRow("comma decimal is not a fraction")
            << QByteArray("rgba(0, 0, 0, 0,5)") << SlatrixColor{0, 0, 0, 0};
        // Out-of-range channels keep only their low byte: 300 − 256 = 44.
        QTest::newRow("byte wraps") << QByteArray("rgba(300, 0, 0, 1)") << SlatrixColor{44, 0, 0, 255};
        // 2 × 255 = 510, and its low byte is 510 − 256 = 254.
        QTest::newRow("alpha above one keeps low bits") << QByteArray("rgba(0, 0, 0, 2)") << SlatrixColor{0, 0, 0, 254};
        // −1 × 255 = −255, and its low byte is 1.
        QTest::newRow("negative alpha") << QByteArray("rgba(0, 0, 0, -1)") << SlatrixColor{0, 0, 0, 1};
        // Unlike the wrapping rows above, 1e30, infinity and NaN all give alpha 0.
        QTest::newRow("huge alpha") << QByteArray("rgba(0, 0, 0, 1e30)") << SlatrixColor{0, 0, 0, 0};
        QTest::newRow("infinite alpha") << QByteArray("rgba(0, 0, 0, inf)") << SlatrixColor{0, 0, 0, 0};
        QTest::newRow("nan alpha") << QByteArray("rgba(0, 0, 0, nan)") << SlatrixColor{0, 0, 0, 0};
        // Empty text gives the zero colour, as a null pointer does in parseNullText.
        QTest::newRow("empty") << QByteArray("") << SlatrixColor{0, 0, 0, 0};
    }

    void parseColorText()
    {
        QFETCH(QByteArray, text);
        QFETCH(SlatrixColor, color);
        // Each channel is compared on its own, widened to int, so a failure names the channel that
        // differs and shows it as a number.
        const SlatrixColor parsed = slatrix::ParseColorText(text.toStdString());
        QCOMPARE(int(parsed.r), int(color.r));
        QCOMPARE(int(parsed.g), int(color.g));
        QCOMPARE(int(parsed.b), int(color.b));
        QCOMPARE(int(parsed.a), int(color.a));
    }

    void parseNullText()
    {
        // A null const char* is accepted and gives the zero colour, which is checked through the
        // sum of the four channels.
        const SlatrixColor parsed = slatrix::ParseColorText(static_cast<const char*>(nullptr));
        QCOMPARE(int(parsed.r) + int(parsed.g) + int(parsed.b) + int(parsed.a), 0);
    }

    // Parsing switches only its own scope to the C locale; the process keeps its own.
    void localeUnchangedAfterParse()
    {
        // Only the call's effect on the process locale matters here, so its result is dropped.
        slatrix::ParseColorText("rgba(1, 2, 3, 0.5)");
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%.1f", 0.5);
        QCOMPARE(QByteArray(buffer), QByteArray("0,5"));
    }
};

// No application object is created, because these tests need only QtTest.
QTEST_APPLESS_MAIN(TestColorText)
#include "tst_colortext.moc"
