// A replay's segments: the one on show, the list's choice, and the list popping up
// beside the window's segment button and going when the mouse leaves it, with the
// full-screen bar kept up meanwhile.
#include "RecordingOwner.h"
#include "ReplaySegments.h"
#include "ReplyListBtn.h"
#include "ReplyListWid.h"
#include "ReplyWid.h"
#include "VideoControl.h"
#include "VideoPlayerForm.h"

#include <QApplication>
#include <QEvent>
#include <QtTest>

namespace {

// Builds count segments numbered from 1, each with its own URL and a value of 60 times its number;
// count 3 gives values 60, 120 and 180 with URLs ending segment1 to segment3, and count 0 gives an
// empty list.
ReplyListInfo Segments(int count)
{
    ReplyListInfo info;
    for (int i = 1; i <= count; ++i) {
        VideoItem item;
        item.url = "rtmp://127.0.0.1/replay/segment" + std::to_string(i);
        item.value = 60 * i;
        info.segments.push_back(item);
    }
    return info;
}

// The form is laid out on the window and the bar made before the window is shown, and
// ReplaySegments comes last because it is given all three; members are destroyed in reverse, so
// segments goes before the form and window it holds.
struct Scene {
    Scene()
    {
        form.SetupUi(&window);
        bar = new VideoControl(&owner, &window);
        window.show();
        segments = std::make_unique<ReplaySegments>(&window, form, bar);
    }

    // Returns the first ReplyListWid under the window, so the tests reach the list through the
    // widget tree; the tests dereference it, so it must exist by the time they call this.
    ReplyListWid* List() const { return window.findChild<ReplyListWid*>(); }
    // Collects the numbers of rows that report themselves selected, so a test can check that
    // exactly one row carries the mark.
    QStringList Selected() const
    {
        QStringList numbers;
        for (ReplyWid* row : List()->Rows())
            if (row->IsSelected())
                numbers << row->Number();
        return numbers;
    }

    RecordingOwner owner;
    QWidget window;
    VideoPlayerForm form;
    VideoControl* bar = nullptr;
    std::unique_ptr<ReplaySegments> segments;
};

}  // namespace

class TestReplaySegments : public QObject {
    Q_OBJECT
private slots:
    void startsAtTheFirstSegment_data();
    void startsAtTheFirstSegment();
    void choosingTheSegmentOnShowOnlyHidesTheList();
    void listPopsUpBesideTheButtonAndGoesOnLeaving();
};

// Each row pairs a segment count with the URL Start must return; with no segments that URL is an
// empty string.
void TestReplaySegments::startsAtTheFirstSegment_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("url");

    QTest::newRow("no segment: nothing to play") << 0 << QString();
    QTest::newRow("one") << 1 << "rtmp://127.0.0.1/replay/segment1";
    QTest::newRow("several") << 3 << "rtmp://127.0.0.1/replay/segment1";
}

void TestReplaySegments::startsAtTheFirstSegment()
{
    QFETCH(int, count);
    QFETCH(QString, url);

    Scene scene;
    scene.segments->Set(Segments(count));
    QCOMPARE(scene.segments->Start(), url);
    // Even with no segments the current number reads "01", while the list has no rows at all.
    QCOMPARE(scene.segments->Current(), QStringLiteral("01"));
    QCOMPARE(scene.List()->Rows().size(), count);
}

void TestReplaySegments::choosingTheSegmentOnShowOnlyHidesTheList()
{
    Scene scene;
    scene.segments->Set(Segments(3));
    scene.segments->Start();
    // The list is shown first so that choosing can be seen to hide it.
    scene.segments->ShowBesideBar(QPoint(10, 10));
    QVERIFY(scene.List()->isVisible());

    // Choosing the number already on show returns false and only hides the list, leaving the
    // current segment as it was.
    QVERIFY(!scene.segments->Choose(QStringLiteral("01")));
    QVERIFY(!scene.List()->isVisible());
    QCOMPARE(scene.segments->Current(), QStringLiteral("01"));

    // A different number returns true, becomes current and is the only row marked selected.
    QVERIFY(scene.segments->Choose(QStringLiteral("03")));
    QCOMPARE(scene.segments->Current(), QStringLiteral("03"));
    QCOMPARE(scene.Selected(), QStringList{QStringLiteral("03")});
    // Chosen again, it is already on show.
    QVERIFY(!scene.segments->Choose(QStringLiteral("03")));
}

void TestReplaySegments::listPopsUpBesideTheButtonAndGoesOnLeaving()
{
    Scene scene;
    scene.segments->Set(Segments(2));
    // Before the list appears, the bar auto-hides.
    QVERIFY(scene.bar->IsAutoHide());

    // Sending Enter directly to the button shows the list without moving a real mouse, and while
    // the list is up the bar stops auto-hiding.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(scene.form.replyListBtn, &enter);
    QVERIFY(scene.List()->isVisible());
    QVERIFY(!scene.bar->IsAutoHide());

    // Leave goes to the list, not the button: leaving the popup is what hides it and gives the bar
    // its auto-hide back.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(scene.List(), &leave);
    QVERIFY(!scene.List()->isVisible());
    QVERIFY(scene.bar->IsAutoHide());
}

QTEST_MAIN(TestReplaySegments)
#include "tst_replaysegments.moc"
