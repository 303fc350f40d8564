// What each teacher-control message does: one effect per kind, in order, and the
// member lists that name students for the chat and give each a tile only once and
// only while the strip has room.
#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <string>

#include "TeacherControlDispatch.h"

namespace {

const std::string kSelf = "student_1";
const std::string kTeacher = "teacher_9";

// Turns booleans into 1 or 0 in the effect lines.
QString Flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

// Every effect of the dispatch as one line, in the order emitted.
class Effects {
public:
    // Every dispatch signal is connected here, so an emission the test does not expect shows up as
    // an extra line. Since lists are compared whole, both the order and the count of emissions are
    // checked.
    explicit Effects(TeacherControlDispatch& dispatch)
    {
        using D = TeacherControlDispatch;
        QObject::connect(&dispatch, &D::TeacherListed, [this](bool video, const QString& photo) {
            lines << QStringLiteral("teacher %1 %2").arg(Flag(video), photo);
        });
        QObject::connect(&dispatch, &D::StudentNamed, [this](const QString& id, const QString& name) {
            lines << QStringLiteral("name %1 %2").arg(id, name);
        });
        QObject::connect(&dispatch, &D::StudentTileAdded,
                         [this](const QString& id, const QString& name, const QString& photo, bool video) {
                             lines << QStringLiteral("tile %1 %2 %3 %4").arg(id, name, photo, Flag(video));
                         });
        // Board and share signals carry the sender's id as owner; the rows expect teacher_9.
        QObject::connect(&dispatch, &D::BoardShown,
                         [this](const std::string& owner) { lines << QStringLiteral("board ") + Text(owner); });
        QObject::connect(&dispatch, &D::ScreenShareShown,
                         [this](const std::string& owner) { lines << QStringLiteral("screen ") + Text(owner); });
        QObject::connect(&dispatch, &D::RemoteVideoChanged, [this](const std::string& user, bool on) {
            lines << QStringLiteral("video %1 %2").arg(Text(user), Flag(on));
        });
        QObject::connect(&dispatch, &D::DrawingAllowed,
                         [this](bool allowed) { lines << QStringLiteral("draw ") + Flag(allowed); });
        QObject::connect(&dispatch, &D::CameraAllowed,
                         [this](bool allowed) { lines << QStringLiteral("camera ") + Flag(allowed); });
        QObject::connect(&dispatch, &D::MicAllowed,
                         [this](bool allowed) { lines << QStringLiteral("mic ") + Flag(allowed); });
        QObject::connect(&dispatch, &D::RemovedByTeacher, [this] { lines << QStringLiteral("get out"); });
        QObject::connect(&dispatch, &D::CameraGranted, [this] { lines << QStringLiteral("camera granted"); });
        QObject::connect(&dispatch, &D::CameraRefused, [this] { lines << QStringLiteral("camera refused"); });
    }

    QStringList lines;
};

// Every entry carries all four fields. The photo defaults to the empty string, which shows as two
// spaces in a tile line such as "tile s2 二  0".
QJsonObject Member(const QString& id, const QString& name, bool video = false, const QString& photo = QString())
{
    return QJsonObject{{"user_id", id}, {"user_name", name}, {"is_video_active", video}, {"photo", photo}};
}

std::string UserList(const QJsonArray& members)
{
    const QJsonObject message{{"type", "username"}, {"to_user_id", "all"}, {"user_list", members}};
    // QJsonDocument::toJson writes indented text by default, so the dispatch must accept styled
    // input.
    return QJsonDocument(message).toJson().toStdString();
}

}  // namespace

class TestTeacherControlDispatch : public QObject {
    Q_OBJECT
private slots:
    void eachKindHasItsEffect_data();
    void eachKindHasItsEffect();
    void userListTilesEachStudentOnce();
    void studentsPastTheStripAreOnlyNamed();
};

void TestTeacherControlDispatch::eachKindHasItsEffect_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QStringList>("effects");
    const QString teacher = Text(kTeacher);
    // "extra" is a raw JSON fragment that begins with a comma, for example ",\"check\":true". It
    // is placed after to_user_id.
    auto toSelf = [](const char* type, const char* extra = "") {
        return QStringLiteral("{\"type\":\"%1\",\"to_user_id\":\"student_1\"%2}").arg(type, extra);
    };
    auto toAll = [](const char* type, const char* extra = "") {
        return QStringLiteral("{\"type\":\"%1\",\"to_user_id\":\"all\"%2}").arg(type, extra);
    };
    QTest::newRow("switch whiteboard") << teacher << toAll("switch whiteboard") << QStringList{"board teacher_9"};
    QTest::newRow("switch screenshare") << teacher << toAll("switch screenshare") << QStringList{"screen teacher_9"};
    // A student's enabledCamera becomes a video change for that sender, not for the reader.
    QTest::newRow("a student's camera on")
        << "student_2" << toAll("enabledCamera", ",\"check\":true") << QStringList{"video student_2 1"};
    // The teacher's camera report reaches the same signal under the teacher's id.
    QTest::newRow("the teacher's camera off")
        << teacher << toAll("enabledCamera", ",\"check\":false") << QStringList{"video teacher_9 0"};
    // A missing "check" gives a drawing denial, not silence.
    QTest::newRow("drawing without check") << teacher << toSelf("whiteboard control") << QStringList{"draw 0"};
    QTest::newRow("drawing allowed") << teacher << toSelf("whiteboard control", ",\"check\":true")
                                     << QStringList{"draw 1"};
    QTest::newRow("camera refused permission")
        << teacher << toSelf("camera control", ",\"check\":false") << QStringList{"camera 0"};
    QTest::newRow("microphone allowed") << teacher << toSelf("mic control", ",\"check\":1") << QStringList{"mic 1"};
    QTest::newRow("get out") << teacher << toSelf("get out") << QStringList{"get out"};
    QTest::newRow("camera request granted")
        << teacher << toSelf("Is Can Open Camera", ",\"check\":true") << QStringList{"camera granted"};
    QTest::newRow("camera request refused")
        << teacher << toSelf("Is Can Open Camera", ",\"check\":false") << QStringList{"camera refused"};
    // A message for another student, a permission from a student, and text that is not JSON each
    // emit nothing at all.
    QTest::newRow("for another student") << teacher
                                         << QStringLiteral("{\"type\":\"get out\",\"to_user_id\":\"student_2\"}")
                                         << QStringList();
    QTest::newRow("permission from a student")
        << "student_2" << toSelf("mic control", ",\"check\":true") << QStringList();
    QTest::newRow("not JSON") << teacher << QStringLiteral("get out") << QStringList();
}

void TestTeacherControlDispatch::eachKindHasItsEffect()
{
    QFETCH(QString, from);
    QFETCH(QString, data);
    QFETCH(QStringList, effects);
    // The third argument is the strip size, counting the student's own tile. Fifteen leaves room
    // for every row here.
    TeacherControlDispatch dispatch(kSelf, kTeacher, 15);
    Effects seen(dispatch);
    dispatch.Received(from.toStdString(), data.toStdString());
    QCOMPARE(seen.lines, effects);
}

void TestTeacherControlDispatch::userListTilesEachStudentOnce()
{
    TeacherControlDispatch dispatch(kSelf, kTeacher, 15);
    Effects seen(dispatch);
    // The list holds the reader, the teacher, two students and a second student_2 entry whose name
    // and video differ.
    const std::string list = UserList(QJsonArray{
        Member("student_1", "me"),
        Member("teacher_9", "t", true, "https://school.test/t.png"),
        Member("student_2", "小红", true, "https://school.test/2.png"),
        Member("student_3", "小刚"),
        Member("student_2", "again", false),
    });
    // The list must come from the teacher to act.
    dispatch.Received(kTeacher, list);
    // The own entry does nothing; the teacher's updates the teacher tile; each new
    // student is named, then tiled; a repeated entry changes nothing.
    QCOMPARE(seen.lines, (QStringList{
                             "teacher 1 https://school.test/t.png",
                             "name student_2 小红",
                             "tile student_2 小红 https://school.test/2.png 1",
                             "name student_3 小刚",
                             "tile student_3 小刚  0",
                         }));

    // The same list again: only the teacher's entry acts.
    seen.lines.clear();
    // The dispatch remembers which students it tiled between calls. The teacher's entry is
    // re-emitted every time.
    dispatch.Received(kTeacher, list);
    QCOMPARE(seen.lines, QStringList{"teacher 1 https://school.test/t.png"});

    // A student who left gets a tile from a later list.
    seen.lines.clear();
    // MemberQuit forgets the student, so a later list names and tiles it again.
    dispatch.MemberQuit(QStringLiteral("student_3"));
    dispatch.Received(kTeacher, list);
    QCOMPARE(seen.lines, (QStringList{
                             "teacher 1 https://school.test/t.png",
                             "name student_3 小刚",
                             "tile student_3 小刚  0",
                         }));
}

void TestTeacherControlDispatch::studentsPastTheStripAreOnlyNamed()
{
    // Three tiles: the student's own and two more.
    TeacherControlDispatch dispatch(kSelf, kTeacher, 3);
    Effects seen(dispatch);
    const std::string list = UserList(QJsonArray{
        Member("s2", "二"),
        Member("s3", "三"),
        Member("s4", "四"),
        Member("s5", "五"),
    });
    // Each student is named before any tile decision, which is why students without room still get
    // a name line.
    dispatch.Received(kTeacher, list);
    QCOMPARE(seen.lines,
             (QStringList{"name s2 二", "tile s2 二  0", "name s3 三", "tile s3 三  0", "name s4 四", "name s5 五"}));

    // A later list names those without a tile again, and the first of them gets
    // the place of the student who left.
    seen.lines.clear();
    // s2 leaving frees one place. In the next list s3 is already tiled and emits nothing; s4 is
    // the first without a tile, so it is named and tiled; s5 is only named again.
    dispatch.MemberQuit(QStringLiteral("s2"));
    dispatch.Received(kTeacher, UserList(QJsonArray{Member("s3", "三"), Member("s4", "四"), Member("s5", "五")}));
    QCOMPARE(seen.lines, (QStringList{"name s4 四", "tile s4 四  0", "name s5 五"}));
}

QTEST_GUILESS_MAIN(TestTeacherControlDispatch)
#include "tst_teachercontroldispatch.moc"
