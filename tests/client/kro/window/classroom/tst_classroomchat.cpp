// The classroom's group chat and homework notices through a recording manager.

#include "ClassroomChat.h"
#include "OutsideText.h"
#include "RecordingKroManager.h"

#include <json/json.h>

#include <QSignalSpy>
#include <QTest>

#include <array>
#include <memory>

namespace {

const QString kTeacher = QStringLiteral("teacher-7");

// Parses with jsoncpp and discards the error text, so a malformed notice shows up as failing field
// comparisons below.
Json::Value Parsed(const std::string& text)
{
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    reader->parse(text.data(), text.data() + text.size(), &value, &errors);
    return value;
}

}  // namespace

class TestClassroomChat : public QObject {
    Q_OBJECT

private slots:
    void sendAndAnswer_data();
    void sendAndAnswer();
    void emptyLineIsNotSent();
    void answerAfterTheChatWentIsDropped();
    void linesShownByName_data();
    void linesShownByName();
    void homeworkNoticesGoToTheTeacher();
};

void TestClassroomChat::sendAndAnswer_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");
    // Markup in the text goes out unchanged; a non-zero code with its reason is passed back
    // through SendAnswered.
    QTest::newRow("sent") << QStringLiteral("老师好 <b>1</b>") << 0;
    QTest::newRow("refused") << QStringLiteral("hello") << 20003;
}

void TestClassroomChat::sendAndAnswer()
{
    QFETCH(QString, text);
    QFETCH(int, code);
    RecordingKroManager manager;
    ClassroomChat chat(&manager, kTeacher);
    QSignalSpy answers(&chat, &ClassroomChat::SendAnswered);
    QVERIFY(chat.Send(text));
    QCOMPARE(manager.groupTexts.size(), size_t(1));
    QCOMPARE(QString::fromStdString(manager.groupTexts.back()), text);
    // The recorded result callback is called by hand, standing for the server's answer. The answer
    // may be delivered later, hence QTRY.
    manager.groupTextResults.back()(KROModule(0), code, "why");
    QTRY_COMPARE(answers.count(), 1);
    QCOMPARE(answers.first().at(0).toInt(), code);
    QCOMPARE(answers.first().at(1).toString(), QStringLiteral("why"));
}

void TestClassroomChat::emptyLineIsNotSent()
{
    RecordingKroManager manager;
    ClassroomChat chat(&manager, kTeacher);
    // An empty line returns false and records nothing.
    QVERIFY(!chat.Send(QString()));
    QVERIFY(manager.groupTexts.empty());
}

void TestClassroomChat::answerAfterTheChatWentIsDropped()
{
    RecordingKroManager manager;
    auto* chat = new ClassroomChat(&manager, kTeacher);
    QVERIFY(chat->Send(QStringLiteral("bye")));
    // The answer arrives after the chat is deleted; the short wait lets any queued delivery run,
    // and the test passes if nothing touches the freed chat.
    delete chat;
    manager.groupTextResults.back()(KROModule(0), 0, "ok");
    QTest::qWait(20);
}

void TestClassroomChat::linesShownByName_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<bool>("teacherJoined");
    QTest::addColumn<QString>("shownAs");  // empty: not shown
    // Only named members are shown, under the latest name set, and the teacher only after
    // TeacherJoined; an unnamed member stays hidden even after the join.
    QTest::newRow("named student") << QStringLiteral("student-2") << false << QStringLiteral("小明");
    QTest::newRow("renamed student") << QStringLiteral("student-3") << false << QStringLiteral("小红");
    QTest::newRow("unnamed member") << QStringLiteral("student-9") << true << QString();
    QTest::newRow("teacher before the join") << kTeacher << false << QString();
    QTest::newRow("teacher after the join") << kTeacher << true << QStringLiteral("老师");
    // A name of megabytes is kept (and shown) cut.
    QTest::newRow("huge name") << QStringLiteral("student-4") << false
                               << QString(kMaxNameChars, QLatin1Char('n')) + QStringLiteral("...");
}

void TestClassroomChat::linesShownByName()
{
    QFETCH(QString, from);
    QFETCH(bool, teacherJoined);
    QFETCH(QString, shownAs);
    RecordingKroManager manager;
    ClassroomChat chat(&manager, kTeacher);
    chat.SetName(QStringLiteral("student-2"), QStringLiteral("小明"));
    chat.SetName(QStringLiteral("student-3"), QStringLiteral("旧名"));
    chat.SetName(QStringLiteral("student-3"), QStringLiteral("小红"));
    // Setting the name with a leading U+202E and 2 Mi characters expects just kMaxNameChars
    // letters plus "...", so the control character is not in what is shown.
    chat.SetName(QStringLiteral("student-4"), QStringLiteral("\u202E") + QString(2 * 1024 * 1024, QLatin1Char('n')));
    if (teacherJoined)
        chat.TeacherJoined();
    QSignalSpy shown(&chat, &ClassroomChat::MessageShown);
    chat.Received(from, QStringLiteral("<i>text</i>"));
    QCOMPARE(shown.count(), shownAs.isEmpty() ? 0 : 1);
    if (!shownAs.isEmpty()) {
        QCOMPARE(shown.first().at(0).toString(), shownAs);
        QCOMPARE(shown.first().at(1).toString(), QStringLiteral("<i>text</i>"));
    }
}

// Each notice is addressed to the teacher with type homework; an upload carries check true and a
// deletion check false, in the order they were sent.
void TestClassroomChat::homeworkNoticesGoToTheTeacher()
{
    RecordingKroManager manager;
    ClassroomChat chat(&manager, kTeacher);
    chat.HomeworkUploaded();
    chat.HomeworkDeleted();
    QCOMPARE(manager.groupCustom.size(), size_t(2));
    const std::array<bool, 2> checks = {true, false};
    for (size_t i = 0; i < checks.size(); ++i) {
        const Json::Value notice = Parsed(manager.groupCustom[i]);
        QCOMPARE(QString::fromStdString(notice["type"].asString()), QStringLiteral("homework"));
        QCOMPARE(QString::fromStdString(notice["to_user_id"].asString()), kTeacher);
        QCOMPARE(notice["check"].asBool(), checks[i]);
    }
}

// Only a QCoreApplication is created, since the chat is checked here without widgets.
QTEST_GUILESS_MAIN(TestClassroomChat)
#include "tst_classroomchat.moc"
