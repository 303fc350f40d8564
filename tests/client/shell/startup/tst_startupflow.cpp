// The start-up flow from the sign-in dialog to the main window, in real windows
// against the school stand-in: the sign-in page hands over the answer the test
// chose, the flow then picks or asks for the institution, fetches the schedule
// list and opens the main window, or ends where the student cannot go on.
#include "StartUp.h"

#include "ModalDriver.h"
#include "SchoolFixture.h"
#include "http/HttpServer.h"
#include "web/WebPaths.h"

#include "InstitutionWid.h"

#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QtTest>

using testsupport::ModalDriver;

namespace {

// Both the failure script and the request log are keyed by this path. A row can therefore make the
// schedule fetch fail, and afterwards read the query the client sent to it.
const QString kSchedulePath = QString::fromLatin1(school::paths::kScheduleList);

// Finds a child label by object name. If it is missing, the result is the placeholder "<no name>"
// rather than a crash, so a wrong object name surfaces in the compare message as a readable
// mismatch.
QString LabelText(QWidget* w, const char* name)
{
    auto* label = w->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<no %1>").arg(QString::fromLatin1(name));
}

}  // namespace

// One fixture serves every row. school_ is bound from world_ during construction, so world_ must
// stay declared before it or the reference would be taken from an unconstructed fixture.
class TestStartUpFlow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void flow_data();
    void flow();

private:
    testsupport::SchoolFixture world_;
    school::SchoolStandin& school_ = world_.School();
};

void TestStartUpFlow::initTestCase()
{
    // The fixture starts once for all rows; if it fails, the whole case stops before any flow
    // runs.
    QVERIFY(world_.Start());
}

void TestStartUpFlow::cleanup()
{
    // Runs after every row. It clears the failure script, the request log and the scripted sign-in
    // answer, so one row's 500 or recorded schedule request cannot leak into the next row's
    // checks, such as schedule.isEmpty().
    school_.Http().ClearScripts();
    school_.Http().ClearRequests();
    school_.GetSignInPage().ClearAnswer();
}

void TestStartUpFlow::flow_data()
{
    // Student 1 has one institution, so the flow skips the choice and only "Login" is seen.
    // Student 0 has several, so the choice appears. Student 2 has none, so the choice list is
    // empty and confirming it raises a notice.
    QTest::addColumn<int>("student");  // demo student; -1: an answer that is not a student's
    QTest::addColumn<bool>("scheduleFails");
    QTest::addColumn<int>("pick");  // row picked in the institution choice; -1: "退出"
    // Class names in the order the driver must see them, matched with inherits().
    QTest::addColumn<QStringList>("dialogs");
    QTest::addColumn<QString>("uid");  // the uid of the schedule request; empty: no main window
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("institution");

    const QString login = QStringLiteral("Login");
    const QString choice = QStringLiteral("SwitchInstitution");

    QTest::newRow("one institution: no choice")
        << 1 << false << -1 << QStringList{login} << "20011" << QStringLiteral("周子轩") << QStringLiteral("星辰教育");
    QTest::newRow("several: the picked one") << 0 << false << 1 << QStringList{login, choice} << "20002"
                                             << QStringLiteral("林小雨") << QStringLiteral("启明学堂");
    QTest::newRow("several: 退出") << 0 << false << -1 << QStringList{login, choice} << ""
                                   << ""
                                   << "";
    QTest::newRow("none: only 退出 leaves")
        << 2 << false << -1 << QStringList{login, choice, QStringLiteral("AskDlg")} << ""
        << ""
        << "";
    QTest::newRow("not a student") << -1 << false << -1 << QStringList{login, QStringLiteral("AskDlg")} << ""
                                   << ""
                                   << "";
    // The main window still opens and the schedule request still carries the uid. Only the name
    // label stays empty, while the institution label is still filled.
    QTest::newRow("schedule fails: the institution's name only") << 1 << true << -1 << QStringList{login} << "20011"
                                                                 << "" << QStringLiteral("星辰教育");
}

void TestStartUpFlow::flow()
{
    QFETCH(int, student);
    QFETCH(bool, scheduleFails);
    QFETCH(int, pick);
    QFETCH(QStringList, dialogs);
    QFETCH(QString, uid);
    QFETCH(QString, name);
    QFETCH(QString, institution);

    // The answer must be in place before the flow starts, because the sign-in dialog signs in on
    // its own. For -1 the body carries flag 0, which the flow reports with the "你不是学生！" notice.
    school_.GetSignInPage().SetAnswer(student >= 0 ? school_.Web().SignInAnswerOfStudent(student)
                                                   : QByteArray("{\"flag\":0,\"msg\":\"not a student\"}"));
    if (scheduleFails)
        school_.Http().FailWithStatus(kSchedulePath, 500);

    // These locals are filled by the driver callbacks while the flow runs, and are only checked
    // after RunApplicationFlow returns.
    QString notice;
    QString cancelText;
    int rows = -1;
    bool confirmWithoutChoiceKeptOpen = false;
    QString shownName;
    QString shownInstitution;
    // The first callback runs for each dialog the flow opens; the second runs for the main window.
    ModalDriver driver(
        [&](QWidget* dialog) {
            // A guarded pointer lets the polling lambda notice that the notice has been deleted as
            // well as hidden.
            QPointer<QWidget> target = dialog;
            if (dialog->inherits("AskDlg")) {
                notice = LabelText(dialog, "hintMsg");
                ModalDriver::Click(dialog, "confirmBtn");
                // Over the institution choice: once the notice has gone, the choice
                // must still be open; then leave it through "退出".
                QPointer<QWidget> choice = dialog->parentWidget();
                if (choice && choice->inherits("SwitchInstitution")) {
                    // The timer is parented to the choice, so it dies with it. Every 50 ms it
                    // checks whether the notice is still up. Only once the notice is gone does it
                    // record whether the choice stayed open and then leave through cancel.
                    auto* wait = new QTimer(choice);
                    QObject::connect(wait, &QTimer::timeout, choice,
                                     [target, choice, wait, &confirmWithoutChoiceKeptOpen] {
                                         if (target && target->isVisible())
                                             return;
                                         wait->stop();
                                         confirmWithoutChoiceKeptOpen = choice->isVisible();
                                         ModalDriver::Click(choice, "cancelBtn");
                                     });
                    wait->start(50);
                }
            } else if (dialog->inherits("SwitchInstitution")) {
                // Read before any click, so the label is the one first shown; it is later compared
                // with "退出".
                cancelText = dialog->findChild<QPushButton*>(QStringLiteral("cancelBtn"))->text();
                auto* list = dialog->findChild<QListWidget*>(QStringLiteral("listWidget"));
                rows = list->count();
                if (pick >= 0) {
                    // Clicking inside the row widget, at (5, 5), selects that institution before
                    // confirming. Row 1 for student 0 leads to uid 20002.
                    auto* row = qobject_cast<InstitutionWid*>(list->itemWidget(list->item(pick)));
                    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(5, 5));
                    ModalDriver::Click(dialog, "confirmBtn");
                } else if (rows == 0) {
                    // With nothing to tick, "确定" only brings a notice (see above).
                    ModalDriver::Click(dialog, "confirmBtn");
                } else {
                    // Several institutions and no pick: the row leaves the choice through its
                    // cancel button.
                    ModalDriver::Click(dialog, "cancelBtn");
                }
            }
            // The sign-in dialog signs in by itself once its page has the answer.
        },
        [&](QWidget* window) {
            shownName = LabelText(window, "unameLab");
            shownInstitution = LabelText(window, "institutionName");
        });

    // Every row returns 0, including the rows that end before the main window.
    QCOMPARE(RunApplicationFlow(), 0);
    QVERIFY(!driver.TimedOut());
    // The exact dialog sequence is checked; on mismatch the names actually seen are printed.
    QVERIFY2(driver.Seen() == dialogs, qPrintable(driver.Seen().join(QLatin1Char(' '))));

    if (dialogs.contains(QStringLiteral("SwitchInstitution")))
        QCOMPARE(cancelText, QStringLiteral("退出"));
    if (student == 2) {
        QCOMPARE(rows, 0);
        QVERIFY(confirmWithoutChoiceKeptOpen);
    }
    if (student < 0)
        QCOMPARE(notice, QStringLiteral("你不是学生！"));
    else if (student == 2)
        QCOMPARE(notice, QStringLiteral("请先选择一个机构"));

    const QVector<school::HttpRequest> schedule = school_.Http().Requests(kSchedulePath);
    // A main window must appear exactly when the row names a uid.
    QCOMPARE(driver.MainWindowSeen(), !uid.isEmpty());
    if (uid.isEmpty()) {
        // When the flow ends early, the schedule list must never have been requested.
        QVERIFY(schedule.isEmpty());
        return;
    }
    QVERIFY(!schedule.isEmpty());
    // Only the first recorded request is inspected; its raw query must contain, for example,
    // "uid=20011".
    QVERIFY2(schedule.front().rawQuery.contains(QStringLiteral("uid=") + uid), qPrintable(schedule.front().rawQuery));
    QCOMPARE(shownName, name);
    QCOMPARE(shownInstitution, institution);
}

int main(int argc, char** argv)
{
    // Qt requires this attribute to be set before the application object is constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // A full QApplication is needed because the flow shows real widgets.
    QApplication app(argc, argv);
    TestStartUpFlow test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_startupflow.moc"
