// Which lesson room ids name a class the window may join, and as which class id.
#include <QtTest>

#include "ClassIdFromRoomId.h"

class TestClassIdFromRoomId : public QObject {
    Q_OBJECT
private slots:
    void roomIds_data();
    void roomIds();
};

// The rows set the rule: only ASCII digits with no sign, space or other text, and a value from 1
// to 2147483647, leading zeros allowed; 4294967297 is refused even though it wraps to 1 in 32
// bits.
void TestClassIdFromRoomId::roomIds_data()
{
    QTest::addColumn<QString>("roomId");
    QTest::addColumn<bool>("joins");
    QTest::addColumn<int>("classId");

    QTest::newRow("one") << "1" << true << 1;
    QTest::newRow("lesson") << "7001" << true << 7001;
    QTest::newRow("leading zeros") << "007001" << true << 7001;
    QTest::newRow("largest") << "2147483647" << true << 2147483647;
    QTest::newRow("one past largest") << "2147483648" << false << 0;
    QTest::newRow("unsigned range") << "4294967295" << false << 0;
    QTest::newRow("wraps to small") << "4294967297" << false << 0;
    QTest::newRow("very long") << QString(40, QLatin1Char('9')) << false << 0;
    QTest::newRow("zero") << "0" << false << 0;
    QTest::newRow("zeros") << "000" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("negative") << "-5" << false << 0;
    QTest::newRow("plus sign") << "+5" << false << 0;
    QTest::newRow("space") << " 5" << false << 0;
    QTest::newRow("trailing text") << "12abc" << false << 0;
    QTest::newRow("text") << "abc" << false << 0;
    QTest::newRow("fraction") << "1.5" << false << 0;
    QTest::newRow("full-width digit") << QStringLiteral("１２") << false << 0;
}

void TestClassIdFromRoomId::roomIds()
{
    QFETCH(QString, roomId);
    QFETCH(bool, joins);
    QFETCH(int, classId);
    // An empty optional means the window may not join; otherwise it holds the class id.
    const std::optional<int32_t> id = ClassIdFromRoomId(roomId);
    QCOMPARE(id.has_value(), joins);
    // The id is read only when a value is expected, since dereferencing an empty optional is
    // undefined.
    if (joins)
        QCOMPARE(*id, classId);
}

// No widgets are used, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestClassIdFromRoomId)
#include "tst_classidfromroomid.moc"
