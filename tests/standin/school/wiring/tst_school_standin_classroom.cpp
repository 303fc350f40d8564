// The school stand-in as one whole: the signatures its lesson entries hand out sign
// in to its classroom service over the real instant-messaging and audio/video
// libraries, the demo small classes have their teacher-owned groups, and Stop()
// leaves none of the classroom service's threads behind.

#include "ClassroomLessonCredentials.h"
#include "DemoClassGroups.h"
#include "IVYNCCloud.h"
#include "MevokeTestSupport.h"
#include "NuvixApi.h"
#include "NuvixTestSupport.h"
#include "SchoolStandin.h"
#include "common/RawHttp.h"
#include "web/WebPaths.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

using nuvixtest::CompletionLog;
using nuvixtest::MessageLog;
using school::DemoData;
using school::SchoolStandin;
namespace paths = school::paths;

namespace {

// Login result expected for signatures that fail the check: forged ones, another student's, and
// ones made by another classroom service.
constexpr int kSigInvalid = 70003;
// Login result expected for signatures that were genuine but have lapsed, whether revoked after
// the entry or expired when handed out.
constexpr int kSigExpired = 70001;

// Counts the entries under /proc/self/task, one per thread of this process on Linux.
// stopLeavesNoClassroomThreads compares these counts before start, while running and after Stop.
int ThreadCount()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

// A plain TCP connection to 127.0.0.1:port that stays open until destroyed.
class RawConnection {
public:
    // Never throws. If socket() or connect() fails, connected_ stays false, which is why each test
    // checks connected() before relying on the connection.
    explicit RawConnection(quint16 port)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in peer{};
        peer.sin_family = AF_INET;
        peer.sin_port = htons(port);
        peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = fd_ >= 0 && ::connect(fd_, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0;
    }
    // Closes only a descriptor that socket() actually returned; a failed socket() leaves fd_ at
    // -1.
    ~RawConnection()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // Copying is deleted so each descriptor has exactly one owner and is closed exactly once.
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;
    bool connected() const { return connected_; }

private:
    int fd_ = -1;
    bool connected_ = false;
};

}  // namespace

class SchoolStandinClassroomTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void entrySignatureSignsInToBothLibraries_data();
    void entrySignatureSignsInToBothLibraries();
    void entrySignatureCheck_data();
    void entrySignatureCheck();
    void credentialsHoldTheServiceWeakly();
    void applicationIdFollowsSetting_data();
    void applicationIdFollowsSetting();
    void demoSmallClassesHaveTeacherGroups();
    void settingDemoDataPreparesNewSmallClasses_data();
    void settingDemoDataPreparesNewSmallClasses();
    void groupsAndTeachersOutliveRestart();
    void stopLeavesNoClassroomThreads();
    void startFailsWholeWhenClassroomPortTaken();

private:
    QJsonObject entry(const char* path, const QString& scheduleId, const QString& uid);
    void initNuvix();
    int loginCode(const std::string& user, const std::string& sig);

    // Holds stderr.txt and the library's log directory for the whole run, so cleanupTestCase can
    // still read them after every test has finished.
    QTemporaryDir dir_;
    std::unique_ptr<nuvixtest::StderrCapture> stderr_;
    std::unique_ptr<SchoolStandin> standin_;
    // Every userSig that entry() received, including empty ones, checked against stderr and the
    // library log at the end of the run.
    std::vector<std::string> signatures_;
    // Set only after ZOLInit returned 0, so cleanup() never calls ZOLUninit for a library that
    // failed to start.
    bool nuvixUp_ = false;
};

void SchoolStandinClassroomTest::initTestCase()
{
    QVERIFY(dir_.isValid());
    qunsetenv("CLASSVUE_CLOUD_APP_ID");
    stderr_ = std::make_unique<nuvixtest::StderrCapture>(dir_.filePath(QStringLiteral("stderr.txt")));
}

void SchoolStandinClassroomTest::cleanupTestCase()
{
    // Neither the stand-in nor the libraries may log a handed-out signature or its MAC.
    const QByteArray text = stderr_->Text();
    stderr_.reset();
    QFile log(dir_.filePath(QStringLiteral("log/nuvix.log")));
    // A missing library log reads as empty and passes the check.
    const QByteArray libraryLog = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    for (const std::string& sig : signatures_) {
        // The MAC is the text after the last dot, so "v1.100.200.abc" gives "abc". A signature
        // with no dot gives the whole string (npos + 1 wraps to 0). An empty signature gives an
        // empty MAC, which fails the QVERIFY2 below.
        const QByteArray mac = QByteArray::fromStdString(sig.substr(sig.rfind('.') + 1));
        QVERIFY2(!mac.isEmpty() && !text.contains(mac), "a signature reached stderr");
        QVERIFY2(!libraryLog.contains(mac), "a signature reached the library log");
    }
}

void SchoolStandinClassroomTest::init()
{
    standin_ = std::make_unique<SchoolStandin>();
    QVERIFY(standin_->Start());
    qputenv("CLASSVUE_CLASSROOM_ADDRESS", standin_->ClassroomAddress().toUtf8());
}

void SchoolStandinClassroomTest::cleanup()
{
    if (nuvixUp_)
        ZOLUninit();
    nuvixUp_ = false;
    standin_.reset();
}

// Asks the web side for a lesson entry with a GET on the web port, using the uid and schedule_id
// query encoded in full. It returns data.qvinInfo from the JSON reply. A reply that is not JSON,
// or lacks those fields, gives an empty object. The userSig is recorded even when empty.
QJsonObject SchoolStandinClassroomTest::entry(const char* path, const QString& scheduleId, const QString& uid)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("uid"), uid);
    query.addQueryItem(QStringLiteral("schedule_id"), scheduleId);
    const rawhttp::Response reply =
        rawhttp::get(standin_->WebPort(), QByteArray(path) + '?' + query.toString(QUrl::FullyEncoded).toUtf8());
    const QJsonObject data = QJsonDocument::fromJson(reply.body).object().value(QStringLiteral("data")).toObject();
    const QJsonObject qvin = data.value(QStringLiteral("qvinInfo")).toObject();
    signatures_.push_back(qvin.value(QStringLiteral("userSig")).toString().toStdString());
    return qvin;
}

void SchoolStandinClassroomTest::initNuvix()
{
    // Both the log path and the config path go under dir_/log, which is where cleanupTestCase
    // looks for nuvix.log.
    const QByteArray config = QJsonDocument(QJsonObject{
                                                {"sdk_config_log_file_path", dir_.filePath(QStringLiteral("log"))},
                                                {"sdk_config_config_file_path", dir_.filePath(QStringLiteral("log"))},
                                            })
                                  .toJson(QJsonDocument::Compact);
    // The client's own application id: the setting's default.
    QCOMPARE(ZOLInit(1400000001u, config.constData()), 0);
    // Reached only if the QCOMPARE above passed, since a failing QCOMPARE returns from this
    // function.
    nuvixUp_ = true;
}

// Returns -1 if ZOLLogin rejects the call at once, and -2 if no completion arrives within the wait
// limit. Otherwise it returns the code of the single completion. The negative values keep these
// failures apart from the library's own codes 0, 70001 and 70003.
int SchoolStandinClassroomTest::loginCode(const std::string& user, const std::string& sig)
{
    CompletionLog log;
    if (ZOLLogin(user.c_str(), sig.c_str(), &CompletionLog::Record, &log) != 0)
        return -1;
    if (!QTest::qWaitFor([&] { return log.Count() == 1; }, testsupport::kWaitLimitMs))
        return -2;
    return log.LastCode();
}

void SchoolStandinClassroomTest::entrySignatureSignsInToBothLibraries_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("scheduleId");
    QTest::addColumn<QString>("uid");
    QTest::addColumn<bool>("smallClass");
    // The smallClass column decides whether the group checks run. The live-lesson row checks only
    // sign-in and room entry.
    QTest::newRow("small class, student with two institutions") << paths::kSmallClassEntry << "1041"
                                                                << "20001" << true;
    QTest::newRow("small class, student with one institution") << paths::kSmallClassEntry << "1201"
                                                               << "20011" << true;
    QTest::newRow("raise-hand live lesson") << paths::kLiveEntry << "1021"
                                            << "20001" << false;
}

void SchoolStandinClassroomTest::entrySignatureSignsInToBothLibraries()
{
    QFETCH(QString, path);
    QFETCH(QString, scheduleId);
    QFETCH(QString, uid);
    QFETCH(bool, smallClass);
    const QJsonObject qvin = entry(path.toLatin1().constData(), scheduleId, uid);
    const std::string user = qvin.value(QStringLiteral("userID")).toString().toStdString();
    const std::string sig = qvin.value(QStringLiteral("userSig")).toString().toStdString();
    const std::string teacher = qvin.value(QStringLiteral("teacheUserID")).toString().toStdString();
    // toInt() yields 0 for a missing or non-numeric roomID, so the classId > 0 check below also
    // catches a malformed entry.
    const qint32 classId = qvin.value(QStringLiteral("roomID")).toString().toInt();
    QCOMPARE(QString::fromStdString(user), uid);
    QVERIFY(!sig.empty());
    QVERIFY(classId > 0);

    // Instant messaging: signed in with the entry's signature.
    initNuvix();
    MessageLog messages;
    QCOMPARE(ZOLAddRecvNewMsgCallback(&MessageLog::Record, &messages), 0);
    QCOMPARE(loginCode(user, sig), 0);
    QVERIFY(standin_->Classroom().IsOnline(user));

    if (smallClass) {
        // The class group is the room id as decimal text, and the teacher owns it.
        const std::string groupId = std::to_string(classId);
        CompletionLog join;
        QCOMPARE(ZOLGroupJoin(groupId.c_str(), nullptr, &CompletionLog::Record, &join), 0);
        QTRY_COMPARE(join.Count(), 1);
        QCOMPARE(join.LastCode(), 0);
        // The expected order is teacher first, then the student who just joined.
        QCOMPARE(standin_->Classroom().GroupMembers(groupId), (std::vector<std::string>{teacher, user}));
        // The teacher is driven from the control side and reaches the student.
        QCOMPARE(standin_->Classroom().SendText(teacher, 2, groupId, "上课了"), 0);
        // Waits until at least one batch has arrived and the latest message's sender is the
        // teacher.
        QTRY_VERIFY(!messages.batches.empty() &&
                    messages.LastMessage().value(QStringLiteral("message_sender")).toString() ==
                        QString::fromStdString(teacher));
        // The teacher's inbox saw the student join.
        const std::vector<std::string> inbox = standin_->Classroom().ReceivedMessages(teacher);
        QVERIFY(!inbox.empty());
        QVERIFY(QByteArray::fromStdString(inbox.back()).contains(QByteArray::fromStdString(user)));
    }
    // The callback is removed before the audio/video half, so it no longer delivers to the local
    // MessageLog once the messaging checks are done.
    QCOMPARE(ZOLRemoveRecvNewMsgCallback(&MessageLog::Record), 0);

    // Audio/video: the same signature enters the lesson's room.
    mevoketest::Recorder recorder;
    IVYNCCloud* cloud = getVYNCShareInstance();
    cloud->addCallback(&recorder);
    VYNCParams params;
    // The same application id as the one given to ZOLInit in initNuvix.
    params.sdkAppId = 1400000001;
    params.userId = user.c_str();
    params.userSig = sig.c_str();
    params.roomId = static_cast<uint32_t>(classId);
    cloud->enterRoom(params, VYNCAppSceneVideoCall);
    QTRY_COMPARE(recorder.Count("onEnterRoom"), 1);
    QCOMPARE(recorder.Count("onError"), 0);
    QCOMPARE(standin_->Classroom().RoomMembers(static_cast<uint32_t>(classId)), std::vector<std::string>{user});
    cloud->exitRoom();
    QTRY_COMPARE(recorder.Count("onExitRoom"), 1);
    cloud->removeCallback(&recorder);
    // The shared instance is destroyed so the next data row gets a fresh one.
    destroyVYNCShareInstance();
}

void SchoolStandinClassroomTest::entrySignatureCheck_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("expected");
    // Rows fall into two groups. Forgeries and signatures that do not belong to this user or
    // service give kSigInvalid. Genuine but lapsed signatures give kSigExpired.
    QTest::newRow("as handed out") << "none" << 0;
    QTest::newRow("forged: MAC changed") << "tampered" << kSigInvalid;
    QTest::newRow("forged: expiry pushed out") << "later expiry" << kSigInvalid;
    QTest::newRow("another student's signature") << "other user" << kSigInvalid;
    QTest::newRow("made by another classroom service") << "other service" << kSigInvalid;
    QTest::newRow("revoked after the entry") << "revoked" << kSigExpired;
    QTest::newRow("expired when handed out") << "short-lived" << kSigExpired;
}

void SchoolStandinClassroomTest::entrySignatureCheck()
{
    QFETCH(QString, fault);
    QFETCH(int, expected);
    const QString uid = QStringLiteral("20001");
    std::string user = uid.toStdString();

    // Credentials of this stand-in's service need a shared owner of it; a second
    // service stands in for "another service's" signatures.
    auto other = std::make_shared<classroom::ClassroomService>();
    if (fault == "other service") {
        standin_->Web().SetLessonCredentials(std::make_shared<school::ClassroomLessonCredentials>(other));
    } else if (fault == "short-lived") {
        // Expired credentials of a service the test owns, checked by that service.
        QVERIFY(other->Start(0));
        qputenv("CLASSVUE_CLASSROOM_ADDRESS", QByteArray::fromStdString(other->Address()));
        // The -60 makes the credentials hand out signatures that are already expired, per the row
        // name. The environment now points the libraries at the other service, so that service
        // does the check.
        standin_->Web().SetLessonCredentials(std::make_shared<school::ClassroomLessonCredentials>(other, -60));
    }
    std::string sig = entry(paths::kSmallClassEntry, QStringLiteral("1041"), uid)
                          .value(QStringLiteral("userSig"))
                          .toString()
                          .toStdString();
    QVERIFY(!sig.empty());
    if (fault == "tampered") {
        // Flipping 'a' to 'b', and anything else to 'a', always changes the last character of the
        // MAC.
        sig.back() = sig.back() == 'a' ? 'b' : 'a';
    } else if (fault == "later expiry") {
        // "v1.<issued>.<expiry>.<mac>": a later expiry without a new MAC.
        QStringList parts = QString::fromStdString(sig).split(QLatin1Char('.'));
        QCOMPARE(parts.size(), 4);
        // For example, "v1.1000.2000.mac" becomes "v1.1000.88400.mac": the expiry moves by one day
        // while the MAC stays as issued.
        parts[2] = QString::number(parts[2].toLongLong() + 86400);
        sig = parts.join(QLatin1Char('.')).toStdString();
    } else if (fault == "other user") {
        // The signature issued to 20001 is presented by 20011.
        user = "20011";
    } else if (fault == "revoked") {
        // Revocation happens after the entry was handed out, so the signature itself is unchanged.
        standin_->Classroom().ExpireSignature(user);
    }

    initNuvix();
    QCOMPARE(loginCode(user, sig), expected);
    // Presence is checked on whichever service the libraries were pointed at, which is the other
    // service for "short-lived".
    classroom::ClassroomService& checker = fault == "short-lived" ? *other : standin_->Classroom();
    // Online exactly when the login succeeded; a rejected login leaves no presence behind.
    QCOMPARE(checker.IsOnline(user), expected == 0);
}

void SchoolStandinClassroomTest::credentialsHoldTheServiceWeakly()
{
    auto service = std::make_shared<classroom::ClassroomService>();
    // The credentials are built from a shared owner of the service, which the test drops below.
    school::ClassroomLessonCredentials credentials(service);
    const QString first = credentials.UserSignature(QStringLiteral("20001"));
    QVERIFY(first.startsWith(QStringLiteral("v1.")));
    // An empty uid gets no signature.
    QVERIFY(credentials.UserSignature(QString()).isEmpty());
    // Chat-room tokens are stable per account and are not user signatures.
    const QString token = credentials.ChatRoomToken(QStringLiteral("stu_20001"));
    QVERIFY(!token.isEmpty());
    QCOMPARE(credentials.ChatRoomToken(QStringLiteral("stu_20001")), token);
    QVERIFY(credentials.ChatRoomToken(QStringLiteral("stu_20011")) != token);
    // Dropping the only shared owner destroys the service; the credentials do not keep it alive.
    service.reset();
    // Without the service no user signature can be issued, so the result is empty.
    QVERIFY(credentials.UserSignature(QStringLiteral("20001")).isEmpty());
    // The chat-room token is unchanged after the service is gone, so it does not depend on the
    // service.
    QCOMPARE(credentials.ChatRoomToken(QStringLiteral("stu_20001")), token);
}

void SchoolStandinClassroomTest::applicationIdFollowsSetting_data()
{
    QTest::addColumn<QByteArray>("setting");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("unset") << QByteArray() << qint64(1400000001);
    QTest::newRow("set by the test") << QByteArray("1400000777") << qint64(1400000777);
}

void SchoolStandinClassroomTest::applicationIdFollowsSetting()
{
    QFETCH(QByteArray, setting);
    QFETCH(qint64, expected);
    if (setting.isEmpty())
        qunsetenv("CLASSVUE_CLOUD_APP_ID");
    else
        qputenv("CLASSVUE_CLOUD_APP_ID", setting);
    SchoolStandin standin;
    qunsetenv("CLASSVUE_CLOUD_APP_ID");
    QCOMPARE(qint64(standin.Classroom().SdkAppId()), expected);
}

// Walks every lesson of every term, institution and student in the demo data. Each small class
// must already have a group whose only member is its teacher, with the teacher online.
void SchoolStandinClassroomTest::demoSmallClassesHaveTeacherGroups()
{
    const DemoData data = standin_->Web().GetDemoData();
    int smallClasses = 0;
    for (const auto& student : data.students) {
        for (const auto& institution : student.institutions) {
            for (const auto& term : institution.terms) {
                for (const auto& lesson : term.lessons) {
                    if (lesson.courseType != DemoData::SmallClass)
                        continue;
                    ++smallClasses;
                    const std::string groupId = school::DemoClassGroups::GroupIdOf(lesson).toStdString();
                    const std::string teacher = lesson.teacherUserId.toStdString();
                    QCOMPARE(standin_->Classroom().GroupMembers(groupId), std::vector<std::string>{teacher});
                    QVERIFY(standin_->Classroom().IsOnline(teacher));
                    // A student of the class can join it, once.
                    const std::string uid = institution.uid.toStdString();
                    QCOMPARE(standin_->Classroom().JoinGroup(uid, groupId), 0);
                    // A second join by the same student is refused with 10013, while the first
                    // succeeds.
                    QCOMPARE(standin_->Classroom().JoinGroup(uid, groupId), 10013);
                }
            }
        }
    }
    // At least two small classes must be found, so the loop cannot pass by checking nothing.
    QVERIFY(smallClasses >= 2);
    // Other kinds of lesson get no group.
    QVERIFY(standin_->Classroom().GroupMembers("1002").empty());
}

void SchoolStandinClassroomTest::settingDemoDataPreparesNewSmallClasses_data()
{
    QTest::addColumn<QString>("roomId");
    QTest::addColumn<QString>("teacher");
    // Leading zeros are dropped, so "007002" gives group "7002". Ids that are not numbers get no
    // group, and neither do ids past 32 bits: 4294967296 is 2^32, one past the largest unsigned
    // 32-bit value. A lesson without a teacher gets no group either.
    QTest::addColumn<QString>("groupId");  // empty: none is made
    QTest::newRow("new room and teacher") << "7001"
                                          << "teacher_701"
                                          << "7001";
    QTest::newRow("room id with leading zeros") << "007002"
                                                << "teacher_702"
                                                << "7002";
    QTest::newRow("room id that is no number") << "room-a"
                                               << "teacher_703" << QString();
    QTest::newRow("room id past 32 bits") << "4294967296"
                                          << "teacher_704" << QString();
    QTest::newRow("no teacher") << "7005" << QString() << QString();
}

void SchoolStandinClassroomTest::settingDemoDataPreparesNewSmallClasses()
{
    QFETCH(QString, roomId);
    QFETCH(QString, teacher);
    QFETCH(QString, groupId);
    // Lesson 1042 is changed in a copy of the demo data, and the change takes effect only through
    // SetDemoData.
    DemoData data = standin_->Web().GetDemoData();
    DemoData::Lesson* lesson = data.FindLesson(QStringLiteral("1042"));
    QVERIFY(lesson);
    lesson->roomId = roomId;
    lesson->teacherUserId = teacher;
    standin_->Web().SetDemoData(data);

    if (!groupId.isEmpty()) {
        QCOMPARE(standin_->Classroom().GroupMembers(groupId.toStdString()),
                 std::vector<std::string>{teacher.toStdString()});
        QVERIFY(standin_->Classroom().IsOnline(teacher.toStdString()));
        // The new group accepts a student, just as the groups prepared at start do.
        QCOMPARE(standin_->Classroom().JoinGroup("20001", groupId.toStdString()), 0);
    } else if (!teacher.isEmpty()) {
        // When no group can be made, the teacher is not brought online either.
        QVERIFY(!standin_->Classroom().IsOnline(teacher.toStdString()));
    }
    // The groups made before stay, with their members.
    QCOMPARE(standin_->Classroom().GroupMembers("1041"), std::vector<std::string>{"teacher_504"});
    // Setting the same data again changes nothing.
    standin_->Web().SetDemoData(data);
    QCOMPARE(standin_->Classroom().GroupMembers("1041"), std::vector<std::string>{"teacher_504"});
}

void SchoolStandinClassroomTest::groupsAndTeachersOutliveRestart()
{
    // A student joins before the restart, so the check after it shows that membership survives
    // Stop and Start.
    QCOMPARE(standin_->Classroom().JoinGroup("20011", "1201"), 0);
    const quint16 firstPort = standin_->ClassroomPort();
    QVERIFY(firstPort != 0);
    QVERIFY(firstPort != standin_->WebPort());
    QCOMPARE(standin_->ClassroomAddress(), QStringLiteral("127.0.0.1:%1").arg(firstPort));
    standin_->Stop();
    // Stop clears the port and the address, so nothing keeps pointing at a closed listener.
    QCOMPARE(standin_->ClassroomPort(), quint16(0));
    QVERIFY(standin_->ClassroomAddress().isEmpty());
    QVERIFY(standin_->Start());
    QCOMPARE(standin_->Classroom().GroupMembers("1201"), (std::vector<std::string>{"teacher_521", "20011"}));
    QVERIFY(standin_->Classroom().IsOnline("teacher_521"));
    // And an entry made after the restart still signs in.
    qputenv("CLASSVUE_CLASSROOM_ADDRESS", standin_->ClassroomAddress().toUtf8());
    const QJsonObject qvin = entry(paths::kSmallClassEntry, QStringLiteral("1201"), QStringLiteral("20011"));
    initNuvix();
    QCOMPARE(loginCode("20011", qvin.value(QStringLiteral("userSig")).toString().toStdString()), 0);
}

void SchoolStandinClassroomTest::stopLeavesNoClassroomThreads()
{
    standin_.reset();
    const int before = ThreadCount();
    SchoolStandin standin;
    // The web server's workers start with its first connection; one answered
    // request leaves the count steady.
    const auto startSteady = [&standin] {
        // One answered request starts the web server's workers, so the count taken after this call
        // is steady.
        return standin.Start() && rawhttp::get(standin.WebPort(), paths::kClientVersion).status == 200;
    };
    QVERIFY(startSteady());
    const int started = ThreadCount();
    QVERIFY(started > before);
    {
        // Clients that never hang up (and are sent nothing): the service's own threads
        // serve them, with none of their own.
        RawConnection a(standin.ClassroomPort());
        RawConnection b(standin.ClassroomPort());
        RawConnection c(standin.ClassroomPort());
        QVERIFY(a.connected() && b.connected() && c.connected());
        // Gives the service time to accept the connections before the thread count is compared.
        QTest::qWait(200);
        // Three idle clients add no threads, so the service does not start a thread per
        // connection.
        QCOMPARE(ThreadCount(), started);
        standin.Stop();
        // Stop alone, with the clients still connected, brings the count back to the baseline.
        QCOMPARE(ThreadCount(), before);
    }
    // Starting again works with the same threads, and the destructor stops as well.
    QVERIFY(startSteady());
    QCOMPARE(ThreadCount(), started);
}

void SchoolStandinClassroomTest::startFailsWholeWhenClassroomPortTaken()
{
    QTcpServer taken;
    // Port 0 lets the system pick a free port, which stays held for the whole test.
    QVERIFY(taken.listen(QHostAddress::LocalHost, 0));
    SchoolStandin standin;
    // The first argument asks for any web port and the second for the taken classroom port, so
    // only the classroom listener can fail.
    QVERIFY(!standin.Start(0, taken.serverPort()));
    // A failed Start leaves the web side down too: no port, no base URL and no classroom address.
    QCOMPARE(standin.WebPort(), quint16(0));
    QVERIFY(standin.BaseUrl().isEmpty());
    QVERIFY(standin.ClassroomAddress().isEmpty());
}

// Runs the tests under a QCoreApplication with no GUI. The event loop it provides is what the
// qWaitFor and QTRY_ waits in these tests spin.
QTEST_GUILESS_MAIN(SchoolStandinClassroomTest)
#include "tst_school_standin_classroom.moc"
