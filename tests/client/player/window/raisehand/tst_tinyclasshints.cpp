// The small-class notices over the video: the short notice that hides itself two
// seconds after its last show, and the closable microphone hint.
#include "RecordingOwner.h"
#include "TinyclassAudioHint.h"
#include "TinyclassHintDlg.h"
#include "WidgetProbe.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

class TestTinyclassHints : public QObject {
    Q_OBJECT
private slots:
    // CallWatch is installed once for the run and reset before each test. Cleanup fails a test if
    // anything was recorded during it.
    void initTestCase() { CallWatch::Install(); }
    void init() { CallWatch::Reset(); }
    void cleanup() { QVERIFY(CallWatch::CallProblems().isEmpty()); }

    void notice_showsTextPlainAndHidesTwoSecondsAfterShow_data();
    void notice_showsTextPlainAndHidesTwoSecondsAfterShow();
    void notice_showAgainRestartsTheTwoSeconds();
    void audioHint_remembersShowAndIsGoneOnceClosed();
};

void TestTinyclassHints::notice_showsTextPlainAndHidesTwoSecondsAfterShow_data()
{
    // A null text means SetHintMsg is never called, so the label keeps the text the notice was
    // built with.
    QTest::addColumn<QString>("text");  // null: the default text
    QTest::addColumn<QString>("shown");
    QTest::newRow("default") << QString() << QStringLiteral("老师关闭了小班课");
    QTest::newRow("time-out") << QStringLiteral("连麦超时, 请稍后重试") << QStringLiteral("连麦超时, 请稍后重试");
    // The label is PlainText, so markup in a teacher's message is shown as literal characters.
    QTest::newRow("teacher's markup") << QStringLiteral("<b>稍等</b>") << QStringLiteral("<b>稍等</b>");
}

void TestTinyclassHints::notice_showsTextPlainAndHidesTwoSecondsAfterShow()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QWidget video;
    video.resize(400, 300);
    video.show();
    auto* notice = new TinyclassHintDlg(&video);
    // The notice must be at least 200 by 46.
    QVERIFY(notice->minimumSize() == QSize(200, 46));
    notice->hide();
    if (!text.isNull())
        notice->SetHintMsg(text);
    auto* label = notice->findChild<QLabel*>(QStringLiteral("hintMsgLab"));
    QCOMPARE(label->text(), shown);
    QCOMPARE(label->textFormat(), Qt::PlainText);
    notice->show();
    // The same bottom-right spot as RaiseHandView gives for a right margin of 10: 400 - width -
    // 10.
    notice->move(400 - notice->width() - 10, 300 - notice->height());
    QVERIFY(QTest::qWaitForWindowExposed(&video));
    QVERIFY(notice->isVisible());
    // Only the default row saves a screenshot.
    if (text.isNull())
        probe::SaveShot(notice, QStringLiteral("tinyclasshint"));
    QTimer* timer = notice->findChild<QTimer*>();
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 2000);
    // The 2000 ms timer hides the notice. The timer is inactive afterwards, so a hidden notice
    // leaves nothing running.
    QTRY_VERIFY_WITH_TIMEOUT(!notice->isVisible(), testsupport::kWaitLimitMs);
    QVERIFY(!timer->isActive());
}

void TestTinyclassHints::notice_showAgainRestartsTheTwoSeconds()
{
    QWidget video;
    video.resize(400, 300);
    video.show();
    auto* notice = new TinyclassHintDlg(&video);
    QVERIFY(QTest::qWaitForWindowExposed(&video));
    QTimer* timer = notice->findChild<QTimer*>();
    notice->show();
    // Part of the two seconds has gone (a wait for that, not a sleep a slow
    // machine outruns into the hide).
    QTRY_VERIFY(!timer->isActive() || timer->remainingTime() < 1800);
    QVERIFY(notice->isVisible());
    const int left = timer->remainingTime();
    // Still on screen: this show raises no show event, yet the two seconds
    // start again.
    notice->show();
    // A repeated show restarts the full two seconds, so what is left rises above both its earlier
    // value and 1800 ms.
    QVERIFY(timer->remainingTime() > left);
    QVERIFY(timer->remainingTime() > 1800);
    QVERIFY(notice->isVisible());
    QTRY_VERIFY(!notice->isVisible());
}

void TestTinyclassHints::audioHint_remembersShowAndIsGoneOnceClosed()
{
    QWidget video;
    video.resize(600, 300);
    video.show();
    // QPointer turns null when the hint is deleted. This lets the final check prove that the close
    // button destroys it, not only hides it.
    QPointer<TinyclassAudioHint> hint = new TinyclassAudioHint(&video);
    // WasShown stays false until a real show; a hide before any show does not set it.
    QVERIFY(!hint->WasShown());
    hint->hide();
    QVERIFY(!hint->WasShown());
    hint->show();
    QVERIFY(QTest::qWaitForWindowExposed(&video));
    QVERIFY(hint->WasShown());
    hint->hide();
    // Once shown, a later hide does not clear WasShown.
    QVERIFY(hint->WasShown());
    hint->show();
    QCOMPARE(hint->findChild<QLabel*>(QStringLiteral("label"))->text(),
             QStringLiteral("如遇到麦克风声音异常，或调整音量无效，可在系统设置>>声音控制面板>>录制来更换默认设备"));
    probe::SaveShot(hint, QStringLiteral("tinyclassaudiohint"));

    QTest::mouseClick(hint->findChild<QPushButton*>(QStringLiteral("closeBtn")), Qt::LeftButton);
    // QTRY allows for a deletion that completes later in the event loop.
    QTRY_VERIFY(hint.isNull());
}

QTEST_MAIN(TestTinyclassHints)
#include "tst_tinyclasshints.moc"
