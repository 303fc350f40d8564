// A chat list kept to its newest rows and scrolled once per event-loop turn, in a
// real list widget under Xvfb.
#include "BoundedChatList.h"

#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

namespace {

QLabel* Row(int number)
{
    auto* row = new QLabel(QStringLiteral("第%1条").arg(number));
    // The height is 20 plus 7 times the number modulo 3. For example, row 5 gives 20 + 2*7 = 34.
    row->setFixedHeight(20 + number % 3 * 7);  // rows of several heights
    return row;
}

QStringList RowTexts(QListWidget& list)
{
    QStringList texts;
    for (int i = 0; i < list.count(); ++i)
        texts << qobject_cast<QLabel*>(list.itemWidget(list.item(i)))->text();
    return texts;
}

QString TopRowText(QListWidget& list)
{
    // The item under viewport point (5,5) is the one at the top of the view; an empty view gives
    // an empty string.
    QListWidgetItem* item = list.itemAt(5, 5);
    return item ? qobject_cast<QLabel*>(list.itemWidget(item))->text() : QString();
}

}  // namespace

class TestBoundedChatList : public QObject {
    Q_OBJECT
private slots:
    void oldestRowsGoWithTheirWidgets();
    void scrollRequestsOfOneTurnScrollOnce();
    void scrolledUpStudentKeepsTheRowsInView_data();
    void scrolledUpStudentKeepsTheRowsInView();
    void clearDeletesEveryRow();
};

void TestBoundedChatList::oldestRowsGoWithTheirWidgets()
{
    QListWidget list;
    // With a capacity of 5, appending 8 rows keeps rows 3 to 7.
    BoundedChatList rows(&list, 5);
    QList<QPointer<QLabel>> made;
    for (int i = 0; i < 8; ++i) {
        // Each label is tracked by a QPointer, so the deletion of dropped rows can be checked.
        made << Row(i);
        rows.Append(made.last());
    }
    QCOMPARE(RowTexts(list), (QStringList{"第3条", "第4条", "第5条", "第6条", "第7条"}));
    for (int i = 0; i < 3; ++i)
        QVERIFY(made[i].isNull());
    QVERIFY(!made[3].isNull());
    // The item's size hint must equal its widget's, so rows of different heights lay out at their
    // own height.
    QCOMPARE(list.item(4)->sizeHint(), made[7]->sizeHint());
}

void TestBoundedChatList::scrollRequestsOfOneTurnScrollOnce()
{
    QListWidget list;
    list.resize(200, 150);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    BoundedChatList rows(&list, 30);
    QScrollBar* bar = list.verticalScrollBar();
    // The spy counts every change of the scroll bar's value.
    QSignalSpy moves(bar, &QScrollBar::valueChanged);
    for (int i = 0; i < 60; ++i) {
        rows.Append(Row(i));
        rows.ScrollToBottomSoon();
    }
    QCOMPARE(moves.count(), 0);  // nothing laid out or scrolled yet
    QTRY_VERIFY(bar->maximum() > 0 && bar->value() == bar->maximum());
    // Sixty requests in one turn lead to a single value change.
    QCOMPARE(moves.count(), 1);
    QCOMPARE(qobject_cast<QLabel*>(list.itemWidget(list.item(list.count() - 1)))->text(), QStringLiteral("第59条"));
    // The last row's bottom lies within the viewport, so the newest row is fully in view.
    QVERIFY(list.visualItemRect(list.item(list.count() - 1)).bottom() <= list.viewport()->height());

    // Scrolling now drops a request still pending: a position set afterwards stays.
    rows.Append(Row(60));
    rows.ScrollToBottomSoon();
    // ScrollTo sets the position at once and cancels the pending bottom scroll, so after 50 ms the
    // value is still 2.
    rows.ScrollTo(2);
    QTest::qWait(50);
    QCOMPARE(bar->value(), 2);
}

void TestBoundedChatList::scrolledUpStudentKeepsTheRowsInView_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("scrolled by rows") << int(QAbstractItemView::ScrollPerItem);
    // Both modes are tested, because the scroll bar counts rows in one mode and pixels in the
    // other.
    QTest::newRow("scrolled by pixels") << int(QAbstractItemView::ScrollPerPixel);
}

void TestBoundedChatList::scrolledUpStudentKeepsTheRowsInView()
{
    QFETCH(int, mode);
    QListWidget list;
    list.setVerticalScrollMode(QAbstractItemView::ScrollMode(mode));
    // The spacing adds gaps between rows, which the kept position must also account for.
    list.setSpacing(4);
    list.resize(200, 150);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    BoundedChatList rows(&list, 20);
    for (int i = 0; i < 20; ++i) {
        rows.Append(Row(i));
        rows.ScrollToBottomSoon();
    }
    QScrollBar* bar = list.verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0 && bar->value() == bar->maximum());

    // The student scrolls up to a row in the middle; new rows push the oldest out
    // while the student reads on.
    list.scrollToItem(list.item(12), QAbstractItemView::PositionAtTop);
    QVERIFY(bar->value() < bar->maximum());
    const QString reading = TopRowText(list);
    QCOMPARE(reading, QStringLiteral("第12条"));
    // At capacity 20, five new rows drop rows 0 to 4 without any scroll request, and the view must
    // still show row 12 at the top.
    for (int i = 20; i < 25; ++i)
        rows.Append(Row(i));
    QTest::qWait(50);
    QCOMPARE(list.count(), 20);
    QCOMPARE(TopRowText(list), reading);
}

void TestBoundedChatList::clearDeletesEveryRow()
{
    QListWidget list;
    BoundedChatList rows(&list, 10);
    QPointer<QLabel> row = Row(1);
    rows.Append(row);
    rows.ScrollToBottomSoon();
    // Clear must remove the items, delete their widgets and drop the pending scroll request.
    rows.Clear();
    QCOMPARE(list.count(), 0);
    QVERIFY(row.isNull());
    QTest::qWait(20);  // the dropped request does nothing on an empty list
    QCOMPARE(list.verticalScrollBar()->value(), 0);
}

QTEST_MAIN(TestBoundedChatList)
#include "tst_boundedchatlist.moc"
