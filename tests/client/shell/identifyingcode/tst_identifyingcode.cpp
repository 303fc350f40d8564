// The painted picture code: its letters, its time-seeded randomness, refreshing
// and painting.
#include "IdentifyingCode.h"

#include <QImage>
#include <QRegularExpression>
#include <QtTest>

namespace {

// Polls every 20 ms until the clock's seconds field changes. Codes are seeded from the time, so
// only a new second can give a new code.
void WaitForNextSecond()
{
    const QTime start = QTime::currentTime();
    while (QTime::currentTime().second() == start.second())
        QTest::qWait(20);
}

bool IsCode(const QString& code)
{
    // Exactly four ASCII letters of either case, with no digits or other characters.
    return QRegularExpression(QStringLiteral("^[a-zA-Z]{4}$")).match(code).hasMatch();
}

}  // namespace

class TestIdentifyingCode : public QObject {
    Q_OBJECT
private slots:
    void codeIsFourLetters();
    void codesOfOneSecondAreEqual();
    void refreshInAnotherSecondMakesNewCode();
    void doubleClickMakesNewCode();
    void paintsLettersOnWhite();
};

void TestIdentifyingCode::codeIsFourLetters()
{
    // Three codes, each made in a different second, so more than one seed is checked.
    for (int i = 0; i < 3; ++i) {
        IdentifyingCode code;
        QVERIFY2(IsCode(code.Code()), qPrintable(code.Code()));
        if (i < 2)
            WaitForNextSecond();
    }
}

// The generator is seeded with the seconds since midnight, so two codes made in
// the same second are the same.
void TestIdentifyingCode::codesOfOneSecondAreEqual()
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        WaitForNextSecond();
        const QTime before = QTime::currentTime();
        IdentifyingCode first;
        IdentifyingCode second;
        // If the second changed between the two constructions, the seeds may differ. Up to three
        // attempts are made before the test fails.
        if (QTime::currentTime().second() != before.second())
            continue;  // crossed a second boundary; try again
        QCOMPARE(first.Code(), second.Code());
        return;
    }
    QFAIL("could not make two codes within one second");
}

void TestIdentifyingCode::refreshInAnotherSecondMakesNewCode()
{
    IdentifyingCode code;
    const QString before = code.Code();
    WaitForNextSecond();
    code.Refresh();
    QVERIFY(IsCode(code.Code()));
    // This assumes that codes seeded from two neighbouring seconds are never equal.
    QVERIFY(code.Code() != before);
}

void TestIdentifyingCode::doubleClickMakesNewCode()
{
    IdentifyingCode code;
    code.setFixedSize(76, 28);
    code.show();
    QVERIFY(QTest::qWaitForWindowExposed(&code));
    const QString before = code.Code();
    WaitForNextSecond();
    // The double click must refresh the code. The wait for the next second beforehand makes the
    // new seed differ from the old one.
    QTest::mouseDClick(&code, Qt::LeftButton);
    QVERIFY(IsCode(code.Code()));
    QVERIFY(code.Code() != before);
}

// White ground, dark letters: no pixel is transparent and some are not white.
void TestIdentifyingCode::paintsLettersOnWhite()
{
    IdentifyingCode code;
    code.setFixedSize(76, 28);
    // grab() paints the widget without showing it. ARGB32 keeps the alpha channel so transparency
    // can be checked per pixel.
    const QImage image = code.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.size(), QSize(76, 28));
    int coloured = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            QCOMPARE(pixel.alpha(), 255);
            if (pixel != QColor(Qt::white))
                ++coloured;
        }
    }
    // More than 70 of the 76 × 28 = 2128 pixels must be non-white.
    QVERIFY(coloured > 70);
    const QString folder = QDir::currentPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    // The picture is enlarged four times, to 304 × 112, and saved for a look.
    QVERIFY(image.scaled(76 * 4, 28 * 4).save(folder + QStringLiteral("/IdentifyingCode.png")));
}

QTEST_MAIN(TestIdentifyingCode)
#include "tst_identifyingcode.moc"
