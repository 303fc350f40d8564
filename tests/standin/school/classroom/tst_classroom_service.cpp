// The classroom service on the wire: signatures it accepts, where it listens, and
// what a client sending nonsense does to it. Talks the framed protocol directly.

#include "ClassroomService.h"
#include "wire/Wire.h"

#include <QFile>
#include <QtTest>

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <memory>

namespace wire = classroom::wire;

namespace {

// A bare protocol client with a receive time-out, so a test never hangs.
class RawClient {
public:
    explicit RawClient(const std::string& address) : fd_(wire::ConnectTo(address))
    {
        timeval timeout {0, 500000};
        if (fd_ >= 0)
            ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    }
    ~RawClient()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool Connected() const { return fd_ >= 0; }
    bool Send(const std::string& payload) { return wire::WriteFrame(fd_, payload); }
    bool SendBytes(const std::string& bytes) { return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) > 0; }
    // The next frame as a JSON object; null when the stream ended or timed out.
    Json::Value Next()
    {
        std::string payload;
        Json::Value value;
        if (!wire::ReadFrame(fd_, payload) || !wire::ParseObject(payload, value))
            return Json::Value();
        return value;
    }
    Json::Value Login(const std::string& user, const std::string& sig, std::int64_t appId)
    {
        Json::Value request(Json::objectValue);
        request["op"] = "im_login";
        request["seq"] = 1;
        request["user_id"] = user;
        request["user_sig"] = sig;
        request["sdk_app_id"] = Json::Int64(appId);
        Send(wire::WriteCompact(request));
        return Next();
    }

private:
    int fd_ = -1;
};

}  // namespace

class ClassroomServiceTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void signaturesAreCheckedPerUser_data();
    void signaturesAreCheckedPerUser();
    void listensOnLoopbackOnly();
    void requestsNeedASignedInSession();
    void secondSignInPushesFirstOut();
    void nonsenseFromAClientBreaksNothing_data();
    void nonsenseFromAClientBreaksNothing();
    void restartKeepsGroupsAndDropsSessions();

private:
    std::unique_ptr<classroom::ClassroomService> service_;
};

void ClassroomServiceTest::init()
{
    service_ = std::make_unique<classroom::ClassroomService>();
    QVERIFY(service_->Start(0));
    QVERIFY(service_->Port() != 0);
}

void ClassroomServiceTest::cleanup()
{
    service_.reset();
}

void ClassroomServiceTest::signaturesAreCheckedPerUser_data()
{
    QTest::addColumn<QString>("case_");
    QTest::addColumn<int>("expected");
    QTest::newRow("own signature") << "own" << 0;
    QTest::newRow("another user's signature") << "other" << 70003;
    QTest::newRow("expiry altered") << "altered expiry" << 70003;
    QTest::newRow("not a signature") << "garbage" << 70003;
    QTest::newRow("expired") << "expired" << 70001;
    QTest::newRow("revoked") << "revoked" << 70001;
    QTest::newRow("made after revocation") << "after revocation" << 0;
    QTest::newRow("another service's signature") << "other service" << 70003;
}

void ClassroomServiceTest::signaturesAreCheckedPerUser()
{
    QFETCH(QString, case_);
    QFETCH(int, expected);
    const std::string user = "student_1001";
    std::string sig = service_->MakeUserSig(user, 600);
    if (case_ == "other") {
        sig = service_->MakeUserSig("student_2002", 600);
    } else if (case_ == "altered expiry") {
        // v1.<issued>.<expiry>.<mac>: push the expiry by a day, keep the MAC.
        const std::size_t second = sig.find('.', 3);
        const std::size_t third = sig.find('.', second + 1);
        const long long expiry = std::stoll(sig.substr(second + 1, third - second - 1));
        sig = sig.substr(0, second + 1) + std::to_string(expiry + 86400) + sig.substr(third);
    } else if (case_ == "garbage") {
        sig = "v1.x.y.z";
    } else if (case_ == "expired") {
        sig = service_->MakeUserSig(user, -1);
    } else if (case_ == "revoked") {
        service_->ExpireSignature(user);
    } else if (case_ == "after revocation") {
        service_->ExpireSignature(user);
        sig = service_->MakeUserSig(user, 600);
    } else if (case_ == "other service") {
        classroom::ClassroomService other;
        sig = other.MakeUserSig(user, 600);  // its own random key
    }
    RawClient client(service_->Address());
    QVERIFY(client.Connected());
    const Json::Value reply = client.Login(user, sig, service_->SdkAppId());
    QCOMPARE(reply["op"].asString(), std::string("reply"));
    QCOMPARE(reply["code"].asInt(), expected);
    QCOMPARE(service_->IsOnline(user), expected == 0);
    if (expected != 0)
        QVERIFY(client.Next().isNull());  // a refused sign-in ends the connection
}

void ClassroomServiceTest::listensOnLoopbackOnly()
{
    QFile table(QStringLiteral("/proc/net/tcp"));
    QVERIFY(table.open(QIODevice::ReadOnly));
    const QByteArray port = QByteArray::number(service_->Port(), 16).toUpper().rightJustified(4, '0');
    bool found = false;
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 3 && fields[1].endsWith(":" + port) && fields[3] == "0A") {
            QCOMPARE(fields[1], "0100007F:" + port);  // 127.0.0.1, never 0.0.0.0
            found = true;
        }
    }
    QVERIFY(found);
}

void ClassroomServiceTest::requestsNeedASignedInSession()
{
    RawClient client(service_->Address());
    QVERIFY(client.Send(R"({"op":"group_join","seq":5,"group_id":"9001"})"));
    const Json::Value reply = client.Next();
    QCOMPARE(reply["seq"].asInt(), 5);
    QCOMPARE(reply["code"].asInt(), 6014);
    QVERIFY(client.Send(R"({"op":"av_publish","seq":6,"video":true})"));
    QCOMPARE(client.Next()["code"].asInt(), -3310);
}

void ClassroomServiceTest::secondSignInPushesFirstOut()
{
    const std::string sig = service_->MakeUserSig("student_1001", 600);
    RawClient first(service_->Address());
    QCOMPARE(first.Login("student_1001", sig, service_->SdkAppId())["code"].asInt(), 0);
    // One connection carries one session.
    QCOMPARE(first.Login("student_2002", service_->MakeUserSig("student_2002", 600), service_->SdkAppId())["code"].asInt(),
             6023);
    RawClient second(service_->Address());
    QCOMPARE(second.Login("student_1001", sig, service_->SdkAppId())["code"].asInt(), 0);
    QCOMPARE(first.Next()["event"].asString(), std::string("im_kicked"));
    QVERIFY(first.Next().isNull());
    QVERIFY(service_->IsOnline("student_1001"));
    QVERIFY(!service_->IsOnline("student_2002"));
    // Messages now reach the second session only.
    service_->SignIn("teacher_1");
    QCOMPARE(service_->SendText("teacher_1", 1, "student_1001", "hi"), 0);
    QCOMPARE(second.Next()["event"].asString(), std::string("im_messages"));
}

void ClassroomServiceTest::nonsenseFromAClientBreaksNothing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("framed");
    QTest::newRow("not JSON") << QByteArray("}{") << true;
    QTest::newRow("no op") << QByteArray(R"({"seq":1})") << true;
    QTest::newRow("no seq") << QByteArray(R"({"op":"im_login"})") << true;
    QTest::newRow("unknown op") << QByteArray(R"({"op":"launch","seq":1})") << true;
    QTest::newRow("oversized frame") << QByteArray("\x7f\xff\xff\xff", 4) << false;
}

void ClassroomServiceTest::nonsenseFromAClientBreaksNothing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, framed);
    {
        RawClient rogue(service_->Address());
        QVERIFY(framed ? rogue.Send(bytes.toStdString()) : rogue.SendBytes(bytes.toStdString()));
        const Json::Value answer = rogue.Next();
        // Only a well-formed request with an unknown op gets an answer.
        if (!answer.isNull())
            QCOMPARE(answer["code"].asInt(), 6014);
    }
    RawClient client(service_->Address());
    const std::string sig = service_->MakeUserSig("student_1001", 600);
    QCOMPARE(client.Login("student_1001", sig, service_->SdkAppId())["code"].asInt(), 0);
}

void ClassroomServiceTest::restartKeepsGroupsAndDropsSessions()
{
    {
        RawClient client(service_->Address());
        const std::string sig = service_->MakeUserSig("student_1001", 600);
        QCOMPARE(client.Login("student_1001", sig, service_->SdkAppId())["code"].asInt(), 0);
        QCOMPARE(service_->CreateGroup("teacher_1", "9001"), 0);
        QCOMPARE(service_->JoinGroup("student_1001", "9001"), 0);
        QCOMPARE(client.Next()["event"].asString(), std::string("im_messages"));  // the own join tip
        service_->Stop();
        QVERIFY(!service_->IsOnline("student_1001"));
        QVERIFY(client.Next().isNull());
    }
    QVERIFY(service_->Start(0));
    QCOMPARE(service_->GroupMembers("9001"), (std::vector<std::string> {"teacher_1", "student_1001"}));
    RawClient client(service_->Address());
    const std::string sig = service_->MakeUserSig("student_1001", 600);
    QCOMPARE(client.Login("student_1001", sig, service_->SdkAppId())["code"].asInt(), 0);
}

QTEST_GUILESS_MAIN(ClassroomServiceTest)
#include "tst_classroom_service.moc"
