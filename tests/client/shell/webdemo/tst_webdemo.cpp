// The web-service client against the stand-in's own endpoints and demo school:
// every endpoint answers through the request that the client sends it with, and
// the answers read into the shell's records.
#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>

#include "HttpGet.h"
#include "JsonAnswer.h"
#include "SchoolStandin.h"
#include "WebServiceRequests.h"
#include "WebServiceUrls.h"
#include "web/WebPaths.h"

namespace {

std::string Body(const HttpResult& result)
{
    // The result body is a variant; it is turned into the std::string form that JsonAnswer takes.
    return result.body.toByteArray().toStdString();
}

}  // namespace

class TestWebDemo : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void signIn_institutionsAndVersion();
    void scheduleList_readsIntoUserWithCourses();
    void lessonEntries_ofEveryKind();
    void homework_listDownloadAndDelete();
    void qrPicture_loadsAsPixmap();
    void scriptedFailure_ofOneEndpoint();

private:
    const school::DemoData::Lesson* LessonOfKind(int kind, QString* uid) const;
    const school::DemoData::Lesson* LessonWithReplay(QString* uid) const;

    school::SchoolStandin standin_;
    school::DemoData data_;
    QString uid_;
    QString jgId_;
};

void TestWebDemo::initTestCase()
{
    QVERIFY(standin_.Start(0));
    qputenv("CLASSVUE_WEB_BASE_URL", standin_.BaseUrl().toUtf8());
    data_ = standin_.Web().GetDemoData();
    // These guards come before the at(0) reads below, so empty demo data fails here instead of
    // indexing out of range.
    QVERIFY(!data_.students.isEmpty());
    QVERIFY(!data_.students.at(0).institutions.isEmpty());
    uid_ = data_.students.at(0).institutions.at(0).uid;
    jgId_ = data_.students.at(0).institutions.at(0).jgId;
}

void TestWebDemo::cleanupTestCase()
{
    standin_.Stop();
}

const school::DemoData::Lesson* TestWebDemo::LessonOfKind(int kind, QString* uid) const
{
    // Walks students, institutions, terms and lessons in order and returns the first match,
    // writing its institution's uid. Kind 5 matches only in private-class terms, and any other
    // kind only in non-private ones, so a kind-1 lesson in a private term is skipped. On nullptr,
    // *uid is left as it was.
    for (const auto& student : data_.students)
        for (const auto& institution : student.institutions)
            for (const auto& term : institution.terms)
                for (const auto& lesson : term.lessons)
                    if (lesson.courseType == kind && (kind == 5) == term.isPrivateClass) {
                        *uid = institution.uid;
                        return &lesson;
                    }
    return nullptr;
}

// Replays belong to past broadcasts whose segments the service keeps.
const school::DemoData::Lesson* TestWebDemo::LessonWithReplay(QString* uid) const
{
    // Same walk as LessonOfKind, but the term type is ignored and the first lesson with any replay
    // entry wins.
    for (const auto& student : data_.students)
        for (const auto& institution : student.institutions)
            for (const auto& term : institution.terms)
                for (const auto& lesson : term.lessons)
                    if (!lesson.replay.isEmpty()) {
                        *uid = institution.uid;
                        return &lesson;
                    }
    return nullptr;
}

void TestWebDemo::signIn_institutionsAndVersion()
{
    QVERIFY(!data_.accounts.isEmpty());
    const auto& account = data_.accounts.at(0);
    // Signs in with the first demo account. The institution count must then equal that of the
    // student the account points at through account.student.
    const HttpResult login = HttpGetWithLoading(AccountLoginUrl(account.phone, account.password), nullptr);
    QVERIFY(login.ok);
    const LoginResult signedIn = JsonAnswer(Body(login)).ParseLoginResult();
    QVERIFY(signedIn.ok);
    QVERIFY(signedIn.isStudent);
    QCOMPARE(int(signedIn.institutions.size()), data_.students.at(account.student).institutions.size());

    const HttpResult list = HttpGetWithLoading(InstitutionListUrl(uid_, 2), nullptr);
    QVERIFY(list.ok);
    QVERIFY(!JsonAnswer(Body(list)).ParseInstitutionList().institutions.empty());

    const HttpResult version = HttpGetSync(ClientVersionUrl());
    QVERIFY(version.ok);
    // The version text must round-trip from the demo data through the endpoint and the parser.
    QCOMPARE(QString::fromStdString(JsonAnswer(Body(version)).ParseVersion().clientVersion),
             data_.version.clientVersion);
}

void TestWebDemo::scheduleList_readsIntoUserWithCourses()
{
    QWidget window;
    window.show();
    // The schedule list request is made with a shown window passed in.
    const HttpResult result = GetUserScheduleList(uid_, &window);
    QVERIFY(result.ok);
    const UserInfo user = JsonAnswer(Body(result)).ParseUserInfo();
    QCOMPARE(QString::fromStdString(user.uname), data_.students.at(0).name);
    QVERIFY(!user.courseInfo.empty());
    // A positive server stamp proves the time field was read, since the parser leaves 0 when it is
    // missing.
    QVERIFY(user.stamp_server_time > 0);
    bool anyLesson = false;
    // At least one course must carry lessons, not merely every course list being non-empty.
    for (const CourseInfo& course : user.courseInfo)
        anyLesson = anyLesson || !course.lessons.empty();
    QVERIFY(anyLesson);
}

void TestWebDemo::lessonEntries_ofEveryKind()
{
    QString uid;
    const auto* live = LessonOfKind(1, &uid);
    QVERIFY(live);
    const HttpResult liveEntry = GetLiveEntry(live->scheduleId, uid);
    QVERIFY(liveEntry.ok);
    const ClassEntryInfo liveInfo = JsonAnswer(Body(liveEntry)).ParseLiveEntry();
    // A live entry must bring a chat room and an RTMP pull URL.
    QVERIFY(!liveInfo.imInfo.chatroomId.empty());
    QVERIFY(!liveInfo.videoInfo.rtmpPullUrl.empty());

    const auto* small = LessonOfKind(5, &uid);
    QVERIFY(small);
    QWidget window;
    const HttpResult smallEntry = GetSmallClassEntry(uid, small->scheduleId, &window);
    QVERIFY(smallEntry.ok);
    const ClassEntryInfo smallInfo = JsonAnswer(Body(smallEntry)).ParseSmallClassEntry();
    QVERIFY(!smallInfo.qvinInfo.roomID.empty());
    QVERIFY(!smallInfo.qvinInfo.userSig.empty());
    // The small-class parser leaves the video part empty even if the service sends one.
    QVERIFY(smallInfo.videoInfo.rtmpPullUrl.empty());

    const auto* recorded = LessonOfKind(2, &uid);
    QVERIFY(recorded);
    const HttpResult video = GetRecordedVideo(recorded->scheduleId, uid);
    QVERIFY(video.ok);
    const VideoItem item = JsonAnswer(Body(video)).ParseRecordedVideo();
    // value is 1 whenever the answer carried an integer flag. The service then supplies either a
    // URL or a message.
    QCOMPARE(item.value, 1);
    QVERIFY(!item.url.empty() || !item.text.empty());

    const auto* replay = LessonWithReplay(&uid);
    QVERIFY(replay);
    const HttpResult segments = GetReplayList(replay->scheduleId, uid);
    QVERIFY(segments.ok);
    const ReplyListInfo replayInfo = JsonAnswer(Body(segments)).ParseReplayList();
    // One segment per replay entry kept in the demo data.
    QCOMPARE(int(replayInfo.segments.size()), replay->replay.size());
}

void TestWebDemo::homework_listDownloadAndDelete()
{
    QString uid;
    const auto* small = LessonOfKind(5, &uid);
    QVERIFY(small);
    QWidget classroom;
    classroom.show();
    // Homework is read with QJsonDocument rather than JsonAnswer. QVERIFY sits in its own void
    // lambda because it returns from the enclosing function, and this lambda returns a vector. A
    // failed request therefore records the failure and still yields an empty list.
    auto listHomework = [&] {
        const HttpResult result = GetMyHomework(uid, small->scheduleId, &classroom);
        [&] { QVERIFY(result.ok); }();
        std::vector<HomeWorkInfo> items;
        const QJsonArray array = QJsonDocument::fromJson(result.body.toByteArray()).object().value("data").toArray();
        for (const QJsonValue& value : array) {
            HomeWorkInfo info;
            info.file_id = value.toObject().value("file_id").toString().toStdString();
            info.file_url = value.toObject().value("file_url").toString().toStdString();
            info.uid = value.toObject().value("uid").toString().toStdString();
            items.push_back(info);
        }
        return items;
    };
    std::vector<HomeWorkInfo> items = listHomework();
    // If the demo holds no homework for that lesson, a four-byte PNG header is added and the list
    // is read again, so the rest never runs on an empty list.
    if (items.empty()) {
        standin_.Web().Homework().Add(small->scheduleId, uid, "image/png", QByteArray("\x89PNG", 4));
        items = listHomework();
    }
    QVERIFY(!items.empty());

    // The results are keyed by file_url, so the size check also requires every listed item to have
    // a distinct URL.
    const QMap<QString, QVariant> pictures = HttpGetBatch(items, &classroom);
    QCOMPARE(pictures.size(), int(items.size()));
    for (const HomeWorkInfo& info : items)
        QVERIFY(!pictures.value(QString::fromStdString(info.file_url)).toByteArray().isEmpty());

    const HttpResult deleted = DeleteHomework(uid, QString::fromStdString(items.front().file_id), nullptr);
    QVERIFY(deleted.ok);
    // Deleting the first item must shorten the next listing by exactly one.
    QCOMPARE(listHomework().size(), items.size() - 1);
}

void TestWebDemo::qrPicture_loadsAsPixmap()
{
    QWidget window;
    window.show();
    const HttpResult result = HttpGetWithTimeout(QrCodeUrl(jgId_), &window);
    QVERIFY(result.ok);
    QPixmap picture;
    // The body must decode as an image.
    QVERIFY(picture.loadFromData(result.body.toByteArray()));
    QVERIFY(!picture.isNull());
}

void TestWebDemo::scriptedFailure_ofOneEndpoint()
{
    QString uid;
    const auto* small = LessonOfKind(5, &uid);
    QVERIFY(small);
    // The failure is scripted for the small-class path only. Scripts are cleared right after the
    // call and before any check, so a failing QVERIFY cannot leave the 502 active for later tests.
    standin_.Http().FailWithStatus(QLatin1String(school::paths::kSmallClassEntry), 502);
    const HttpResult failed = GetSmallClassEntry(uid, small->scheduleId, nullptr);
    standin_.Http().ClearScripts();
    QVERIFY(!failed.ok);
    // A failed request carries an empty body.
    QVERIFY(failed.body.toString().isEmpty());
    // The other endpoints keep answering.
    QVERIFY(GetUserScheduleList(uid_, nullptr).ok);
}

QTEST_MAIN(TestWebDemo)
#include "tst_webdemo.moc"
