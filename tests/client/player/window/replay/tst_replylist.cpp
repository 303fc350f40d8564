// The replay segment list: the painted "播放列表" button, the popup's rows with
// their numbers, durations and the mark of the segment on show, and the call by
// name that asks the player window to play a pressed segment.
#include "RecordingOwner.h"
#include "ReplyListBtn.h"
#include "ReplyListWid.h"
#include "ReplyWid.h"
#include "WidgetProbe.h"

#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Orange marks the selected row's labels and the button's mark and text.
const QColor kOrange(243, 151, 0);

// URLs are numbered from seg1 and each entry takes its duration in seconds, with the third field
// left empty; durations {10, 20} give seg1.mp4 at 10 and seg2.mp4 at 20.
std::vector<VideoItem> Segments(const QList<int>& durations)
{
    std::vector<VideoItem> segments;
    int n = 1;
    for (int seconds : durations)
        segments.push_back({"http://127.0.0.1:18080/replay/seg" + std::to_string(n++) + ".mp4", seconds, ""});
    return segments;
}

// Labels are found by object name, so the names passed here must match those of the row's child
// labels.
QLabel* Label(ReplyWid* row, const char* name)
{
    return row->findChild<QLabel*>(QLatin1String(name));
}

// "number duration" per row, with "*" after a selected one.
QStringList Describe(const ReplyListWid& list)
{
    QStringList rows;
    for (ReplyWid* row : list.Rows()) {
        // A row counts as marked when its higherLogo label is shown.
        const bool marked = !Label(row, "higherLogo")->isHidden();
        QString line = Label(row, "numLab")->text() + QLatin1Char(' ') + Label(row, "timeLab")->text();
        if (marked)
            line += QLatin1Char('*');
        // Both the plain label and the mark must agree with IsSelected: the mark shows and the
        // plain label hides exactly when the row is selected, and any mismatch is written into the
        // line so the comparison fails visibly.
        if (marked != row->IsSelected() || Label(row, "label")->isHidden() != marked)
            line += QStringLiteral(" (look and state disagree)");
        rows << line;
    }
    return rows;
}

}  // namespace

class TestReplyList : public QObject {
    Q_OBJECT
private slots:
    // CallWatch is installed once and reset before each test.
    void initTestCase() { CallWatch::Install(); }
    void init() { CallWatch::Reset(); }
    void cleanup()
    {
        // Queued events are drained first so that calls posted late are checked too; any problems
        // are joined into the failure message.
        QCoreApplication::processEvents();
        QVERIFY2(CallWatch::CallProblems().isEmpty(), qPrintable(CallWatch::CallProblems().join(QLatin1Char('\n'))));
    }

    void segments_numberedWithDurationAndFirstOnShow_data();
    void segments_numberedWithDurationAndFirstOnShow();
    void selectByNumber_marksExactMatchOnly_data();
    void selectByNumber_marksExactMatchOnly();
    void pressedRow_asksPlayerToPlayItQueued();
    void rows_selectedAndNormalLooks();
    void popup_isFramelessAndReportsHiding();
    void button_paintsPillMarkAndText();
};

void TestReplyList::segments_numberedWithDurationAndFirstOnShow_data()
{
    QTest::addColumn<QList<int>>("durations");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("none") << QList<int>{} << QStringList{};
    QTest::newRow("one") << QList<int>{2839} << QStringList{"01 47:19*"};
    // Durations show minutes and seconds within the hour: 3725 s is 1 h 2 min 5 s and shows as
    // 02:05, while 0 shows as 00:00 and 59 as 00:59; likewise 2839 is 47 × 60 + 19, so 47:19.
    QTest::newRow("an hour or more shows minutes within the hour")
        << QList<int>{3725, 0, 59} << QStringList{"01 02:05*", "02 00:00", "03 00:59"};
    // Numbers are zero-padded to two digits, so the rows run 01 to 11, and only the first carries
    // the mark.
    QStringList eleven;
    for (int i = 1; i <= 11; ++i)
        eleven << QStringLiteral("%1 01:00%2").arg(i, 2, 10, QLatin1Char('0')).arg(i == 1 ? "*" : "");
    QTest::newRow("eleven numbered 01 to 11") << QList<int>{60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60} << eleven;
    // A list from outside far longer than any lesson: the first segments only.
    QList<int> many;
    QStringList firstRows;
    for (int i = 1; i <= 10000; ++i) {
        many << 60;
        // Only the first kMaxSegments rows are expected, numbered and marked as in the eleven-row
        // case.
        if (i <= ReplyListWid::kMaxSegments)
            firstRows << QStringLiteral("%1 01:00%2").arg(i, 2, 10, QLatin1Char('0')).arg(i == 1 ? "*" : "");
    }
    QTest::newRow("ten thousand segments") << many << firstRows;
}

void TestReplyList::segments_numberedWithDurationAndFirstOnShow()
{
    QFETCH(QList<int>, durations);
    QFETCH(QStringList, rows);
    RecordingOwner player;
    ReplyListWid list(&player);
    // Filling the list and selecting "03" beforehand checks that SetSegments drops the old rows
    // and puts the mark back on the first new row.
    list.SetSegments(Segments({10, 20, 30}));  // an earlier replay's rows go
    list.SelectByNumber(QStringLiteral("03"));
    list.SetSegments(Segments(durations));
    QCOMPARE(Describe(list), rows);
}

void TestReplyList::selectByNumber_marksExactMatchOnly_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("second") << "02" << QStringList{"01 00:10", "02 00:20*", "03 00:30"};
    // Matching is on the exact text, so "2" does not find "02"; an unmatched number also removes
    // the mark from 01, leaving no row marked.
    QTest::newRow("without the leading zero: none") << "2" << QStringList{"01 00:10", "02 00:20", "03 00:30"};
    QTest::newRow("no such row: none") << "99" << QStringList{"01 00:10", "02 00:20", "03 00:30"};
}

void TestReplyList::selectByNumber_marksExactMatchOnly()
{
    QFETCH(QString, number);
    QFETCH(QStringList, rows);
    RecordingOwner player;
    ReplyListWid list(&player);
    list.SetSegments(Segments({10, 20, 30}));
    list.SelectByNumber(number);
    QCOMPARE(Describe(list), rows);
}

void TestReplyList::pressedRow_asksPlayerToPlayItQueued()
{
    RecordingOwner player;
    QWidget window;
    ReplyListWid list(&player, &window);
    list.SetSegments(Segments({100, 200, 300}));
    list.move(100, 100);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    probe::SaveShot(&list, QStringLiteral("replylist"));

    const QList<ReplyWid*> rows = list.Rows();
    // The list is not asked to play right away, because the request is queued; QTRY_COMPARE runs
    // the event loop until the call arrives, recorded as name(number,url).
    QTest::mousePress(rows.at(1), Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    QVERIFY2(player.calls.isEmpty(), "the call must be queued");
    QTRY_COMPARE(player.calls,
                 QStringList{QStringLiteral("RecvReplyInfoByReplyWid(02,http://127.0.0.1:18080/replay/seg2.mp4)")});
    QTest::mouseRelease(rows.at(1), Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    // The row on show asks too; the player decides that nothing needs doing.
    player.calls.clear();
    // A right-button click on the row already on show still sends a request, so any press on a row
    // sends one.
    QTest::mouseClick(rows.at(0), Qt::RightButton, Qt::NoModifier, QPoint(20, 10));
    QTRY_COMPARE(player.calls,
                 QStringList{QStringLiteral("RecvReplyInfoByReplyWid(01,http://127.0.0.1:18080/replay/seg1.mp4)")});
}

void TestReplyList::rows_selectedAndNormalLooks()
{
    RecordingOwner player;
    ReplyWid row(&player);
    // A row is 152 wide from the start, the same width as the popup.
    QCOMPARE(row.width(), 152);
    row.SetInfo(QStringLiteral("07"), QStringLiteral("12:34"), "http://127.0.0.1/7.mp4", true);
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    // Looks for the colour, within a tolerance of 20, inside the label's rectangle; the label's
    // geometry is relative to its parent, so it is shifted by the parent's position before the
    // grabbed image is checked.
    const auto shows = [&row](const char* label, const QColor& colour) {
        QLabel* l = Label(&row, label);
        return probe::HasColour(probe::Grab(&row), colour, l->geometry().translated(l->parentWidget()->pos()), 20);
    };
    QVERIFY(shows("numLab", kOrange));
    QVERIFY(shows("timeLab", kOrange));
    QVERIFY(shows("higherLogo", kOrange));
    QCOMPARE(Label(&row, "higherLogo")->text(), QStringLiteral("正在直播"));
    probe::SaveShot(&row, QStringLiteral("replywid_selected"));

    // Once deselected, the number turns white, the time light grey, the mark hides and the plain
    // label shows.
    row.SetSelected(false);
    QVERIFY(!shows("numLab", kOrange));
    QVERIFY(shows("numLab", Qt::white));
    QVERIFY(shows("timeLab", QColor(204, 204, 204)));
    QVERIFY(Label(&row, "higherLogo")->isHidden());
    QVERIFY(!Label(&row, "label")->isHidden());
    probe::SaveShot(&row, QStringLiteral("replywid_normal"));
}

void TestReplyList::popup_isFramelessAndReportsHiding()
{
    RecordingOwner player;
    QWidget window;
    ReplyListWid list(&player, &window);
    // The list is a frameless popup of a fixed 152 × 149 size.
    QVERIFY(list.windowFlags().testFlag(Qt::Popup));
    QVERIFY(list.windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(list.size(), QSize(152, 149));
    // Hiding the list emits HideSignal exactly once.
    QSignalSpy hidden(&list, &ReplyListWid::HideSignal);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.hide();
    QCOMPARE(hidden.count(), 1);
}

void TestReplyList::button_paintsPillMarkAndText()
{
    QWidget bar;
    bar.resize(140, 40);
    bar.setObjectName(QStringLiteral("bar"));
    bar.setStyleSheet(QStringLiteral("#bar{background-color:rgb(42,42,42);}"));
    auto* button = new ReplyListBtn(&bar);
    button->setGeometry(10, 7, 100, 26);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    // Pixels come from the button's own 100 × 26 paint: the top edge is the outline, the middle
    // matches the bar's background within 4, and the corner pixel is transparent from the
    // rounding.
    const QImage image = probe::Paint(button);
    probe::SaveShot(&bar, QStringLiteral("replylistbtn"));
    QVERIFY(probe::Near(image.pixel(50, 0), QColor(81, 81, 81), 20));     // outline
    QVERIFY(probe::Near(image.pixel(50, 20), QColor(42, 42, 42), 4));     // fill
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);                               // rounded corner
    // The mark lies within x 79–88, y 7–16, and the text within x 19–74, y 4–17.
    QVERIFY(probe::HasColour(image, kOrange, QRect(79, 7, 10, 10), 20));  // the mark
    QVERIFY(probe::HasColour(image, kOrange, QRect(19, 4, 56, 14), 40));  // "播放列表"
    // The strip from y 18 to 23 holds no orange, so the text sits above a baseline near y 16.
    QVERIFY(!probe::HasColour(image, kOrange, QRect(2, 18, 96, 6), 40));  // baseline at 16
}

QTEST_MAIN(TestReplyList)
#include "tst_replylist.moc"
