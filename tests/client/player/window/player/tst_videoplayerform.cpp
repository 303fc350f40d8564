// The player's form: the lesson's title on the bar above the video, shown as
// plain text without the direction controls a web-service title may carry.
#include "Records.h"
#include "VideoPlayerForm.h"

#include <QLabel>
#include <QtTest>

class TestVideoPlayerForm : public QObject {
    Q_OBJECT
private slots:
    // The data rows hold a lesson's title, issue and course name with the text the form must show;
    // the test below builds the form once per row.
    void titleNamesTheLesson_data();
    void titleNamesTheLesson();
};

void TestVideoPlayerForm::titleNamesTheLesson_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("issue");
    QTest::addColumn<QString>("course");
    QTest::addColumn<QString>("shown");

    QTest::newRow("all three") << QStringLiteral("第三课") << QStringLiteral("第2期") << QStringLiteral("数学")
                               << QStringLiteral("第三课 第2期 数学");
    // An empty issue still keeps both separating spaces, so the title and course stand two spaces
    // apart.
    QTest::newRow("no issue") << QStringLiteral("第一课") << QString() << QStringLiteral("语文")
                              << QStringLiteral("第一课  语文");
    // The angle brackets must survive as characters; together with the text-format check below,
    // this keeps the label from drawing the title in bold.
    QTest::newRow("markup stays text") << QStringLiteral("<b>课</b>") << QStringLiteral("1") << QStringLiteral("英语")
                                       << QStringLiteral("<b>课</b> 1 英语");
    // A title that would read reversed ("作文课班小升提") shows as it is written.
    QTest::newRow("direction override") << QStringLiteral("\u202E提升小班课作文") << QStringLiteral("春季班")
                                        << QStringLiteral("作文\u202C") << QStringLiteral("提升小班课作文 春季班 作文");
    // The Arabic letter mark is dropped wherever it stands, at the end of the title or the start
    // of the issue, as the right-to-left override and the pop mark are in the row before.
    QTest::newRow("Arabic letter mark") << QStringLiteral("第一课\u061C") << QStringLiteral("\u061C1")
                                        << QStringLiteral("语文") << QStringLiteral("第一课 1 语文");
}

void TestVideoPlayerForm::titleNamesTheLesson()
{
    QFETCH(QString, title);
    QFETCH(QString, issue);
    QFETCH(QString, course);
    QFETCH(QString, shown);

    QWidget window;
    VideoPlayerForm form;
    // SetupUi builds the widgets onto a plain window that is never shown, which is enough for the
    // label to exist and take text.
    form.SetupUi(&window);
    ScheduleInfo lesson;
    lesson.title = title.toStdString();
    lesson.issue = issue.toStdString();
    lesson.course_name = course.toStdString();
    // The returned text and the label's text must agree, so a caller can use either.
    QCOMPARE(form.ShowTitle(lesson), shown);
    QCOMPARE(form.courseTitleLab->text(), shown);
    QCOMPARE(form.courseTitleLab->textFormat(), Qt::PlainText);
}

QTEST_MAIN(TestVideoPlayerForm)
#include "tst_videoplayerform.moc"
