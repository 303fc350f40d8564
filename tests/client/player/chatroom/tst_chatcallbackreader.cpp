// The chat-room SDK's callback texts, read leniently: members of another type than
// the record's read as its defaults, numbers as the shared readers take them.

#include "ChatCallbackReader.h"

#include <QtTest>

class TestChatCallbackReader : public QObject {
    Q_OBJECT

private slots:
    void memberAnswerMembersAreRangeChecked_data();
    void memberAnswerMembersAreRangeChecked();
    void notificationTargetsKeepTheirPlaces();
};

// Each row is one member object and what reading it should give. A member that is absent, or of
// another type, expects the defaults 0, "", 0 and false.
void TestChatCallbackReader::memberAnswerMembersAreRangeChecked_data()
{
    QTest::addColumn<QByteArray>("member");
    QTest::addColumn<qlonglong>("roomId");
    QTest::addColumn<QString>("account");
    QTest::addColumn<int>("onlineState");
    QTest::addColumn<bool>("muted");
    QTest::newRow("well typed") << QByteArray(
                                       R"({"room_id":4001,"account_id":"stu_1","online_state":1,"is_muted":true})")
                                << 4001LL << "stu_1" << 1 << true;
    // Reals with no fraction, such as 4001.0 and 1e0, are read as the integers they equal.
    QTest::newRow("whole reals") << QByteArray(R"({"room_id":4001.0,"online_state":1e0,"is_muted":false})") << 4001LL
                                 << "" << 1 << false;
    // A number for is_muted is read by its truth: 1 gives true and 0 gives false. A text "true" is
    // of another type and gives false.
    QTest::newRow("muted as a number") << QByteArray(R"({"is_muted":1})") << 0LL << "" << 0 << true;
    QTest::newRow("muted as zero") << QByteArray(R"({"is_muted":0})") << 0LL << "" << 0 << false;
    QTest::newRow("muted as text") << QByteArray(R"({"is_muted":"true"})") << 0LL << "" << 0 << false;
    // Any fraction makes the member read as its default rather than be truncated.
    QTest::newRow("fractions") << QByteArray(R"({"room_id":4001.5,"online_state":0.5})") << 0LL << "" << 0 << false;
    // room_id keeps 4294967296 while online_state, an int in the comparison, falls back to 0.
    QTest::newRow("past 32 bits") << QByteArray(R"({"room_id":4294967296,"online_state":4294967296})") << 4294967296LL
                                  << "" << 0 << false;
    // A value beyond the 64-bit signed range reads as 0 rather than wrapping.
    QTest::newRow("past 64 bits") << QByteArray(R"({"room_id":18446744073709551615})") << 0LL << "" << 0 << false;
    QTest::newRow("numbers as text") << QByteArray(R"({"room_id":"4001","account_id":7,"online_state":"1"})") << 0LL
                                     << "" << 0 << false;
    QTest::newRow("nulls") << QByteArray(R"({"room_id":null,"account_id":null,"is_muted":null})") << 0LL << "" << 0
                           << false;
}

void TestChatCallbackReader::memberAnswerMembersAreRangeChecked()
{
    QFETCH(QByteArray, member);
    QFETCH(qlonglong, roomId);
    QFETCH(QString, account);
    QFETCH(int, onlineState);
    QFETCH(bool, muted);
    // ReadMembers takes a list, so the single member is wrapped in an array.
    const QByteArray answer = "[" + member + "]";
    const QVector<nim_chatroom::ChatRoomMemberInfo> members = chatroom::ReadMembers(answer.constData());
    // Exactly one member is expected, so a member with badly typed fields is still kept rather
    // than dropped.
    QCOMPARE(members.size(), 1);
    QCOMPARE(qlonglong(members[0].roomId), roomId);
    QCOMPARE(QString::fromStdString(members[0].account), account);
    QCOMPARE(members[0].onlineState, onlineState);
    QCOMPARE(members[0].muted, muted);
}

// Accounts and nicks are parallel lists: an item of another type is an empty text
// in its place, never dropped.
void TestChatCallbackReader::notificationTargetsKeepTheirPlaces()
{
    // The 7 in target and the null in target_nick sit at the same index, and each must leave an
    // empty text in that place.
    const nim_chatroom::ChatRoomNotification notification = chatroom::ReadNotification(
        R"({"id":301,"target":["stu_1",7,"stu_3"],"target_nick":["小明",null,"小红"],"operator":"tea_1"})");
    QCOMPARE(notification.id, 301);
    QCOMPARE(notification.operatorAccount, std::string("tea_1"));
    QCOMPARE(notification.targetAccounts, (std::list<std::string>{"stu_1", "", "stu_3"}));
    QCOMPARE(notification.targetNicks, (std::list<std::string>{"小明", "", "小红"}));
}

QTEST_APPLESS_MAIN(TestChatCallbackReader)
#include "tst_chatcallbackreader.moc"
