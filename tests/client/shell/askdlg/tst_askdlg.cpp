// The message dialog: its form, its three ways of use, the count-down and dragging.
#include <QtTest>

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "AskDlg.h"
#include "CustomShadowEffect.h"

namespace {

// This looks the label up by object name and gives null when the dialog has no such label.
QLabel* Label(AskDlg& dlg, const char* name)
{
    return dlg.findChild<QLabel*>(QString::fromLatin1(name));
}

// Sends a mouse event with an explicit global position, as the window system would.
void SendMouse(QWidget* target, QEvent::Type type, Qt::MouseButton button, const QPoint& global)
{
    // No button is held after a release; otherwise the named button is. A move carries NoButton as
    // its own button, because only presses and releases have one.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    // The local position is derived from the global one, so the two agree as they would for a real
    // pointer.
    QMouseEvent event(type, target->mapFromGlobal(global), global, type == QEvent::MouseMove ? Qt::NoButton : button,
                      held, Qt::NoModifier);
    // sendEvent delivers the event at once, so the dialog's position can be compared right after
    // the call.
    QApplication::sendEvent(target, &event);
}

// An owner of modeless notices as the windows keep them: one guarded pointer,
// the old notice deleted before a new one shows.
class NoticeOwner : public QWidget {
public:
    void ShowNotice(const QString& text, bool countDown)
    {
        // Deleting through data() destroys the old notice at once, even in the middle of a
        // count-down, and the QPointer then reads null.
        if (notice)
            delete notice.data();
        notice = new AskDlg(this);
        // With delete-on-close, closing by the button or by the count-down also clears the guarded
        // pointer.
        notice->setAttribute(Qt::WA_DeleteOnClose);
        notice->SetHintMsg(text);
        notice->show();
        if (countDown)
            notice->StartCountDown();
    }
    QPointer<AskDlg> notice;
};

}  // namespace

class TestAskDlg : public QObject {
    Q_OBJECT
private slots:
    void form_hasFixedHeadingTitleButtonAndShadow();
    void hintMsg_isShownAsPlainTextAndMayBeEmpty_data();
    void hintMsg_isShownAsPlainTextAndMayBeEmpty();
    void modal_everyEndingYieldsZero_data();
    void modal_everyEndingYieldsZero();
    void countDown_showsThreeAtOnceTicksEverySecondAndClosesOnFourthTick();
    void modeless_secondNoticeDeletesFirstEvenWhileCountingDown();
    void drag_followsLeftButtonOnlyAndAnyReleaseEndsIt();
};

void TestAskDlg::form_hasFixedHeadingTitleButtonAndShadow()
{
    AskDlg dlg;
    QCOMPARE(dlg.objectName(), QStringLiteral("AskDlg"));
    QCOMPARE(dlg.size(), QSize(361, 186));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("提示"));
    QCOMPARE(Label(dlg, "title")->text(), QStringLiteral("温馨提醒"));
    auto* confirm = dlg.findChild<QPushButton*>(QStringLiteral("confirmBtn"));
    QVERIFY(confirm);
    QCOMPARE(confirm->text(), QStringLiteral("确定"));
    QVERIFY(confirm->minimumSize() == QSize(75, 24));
    auto* noReminder = dlg.findChild<QCheckBox*>(QStringLiteral("NoReminder"));
    QVERIFY(noReminder && noReminder->isHidden() && !noReminder->isChecked());
    QVERIFY(Label(dlg, "countDownLab")->isHidden());
    // The preset text has an upper-case S, while the count-down writes a lower-case s, as the
    // count-down test expects.
    QCOMPARE(Label(dlg, "countDownLab")->text(), QStringLiteral("3S"));
    QCOMPARE(Label(dlg, "hintMsg")->minimumWidth(), 268);
    QVERIFY(dlg.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(dlg.testAttribute(Qt::WA_TranslucentBackground));
    auto* shadow = qobject_cast<CustomShadowEffect*>(dlg.graphicsEffect());
    QVERIFY(shadow);
    QCOMPARE(shadow->blurRadius(), 10.0);
    QCOMPARE(shadow->distance(), 3.0);
    QCOMPARE(shadow->color(), QColor(0, 0, 0, 80));

    // The application icon must load from the resources; a null image means the resource is not
    // built in.
    QVERIFY(!QImage(QStringLiteral(":/Classvue/icon/icon.ico")).isNull());

    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // Showing the dialog must not reveal the no-reminder box.
    QVERIFY(noReminder->isHidden());
    // The white card sits inside a 9-pixel margin that only the soft shadow covers.
    const QImage image = dlg.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // x 20 lies on the white card and x 4 inside the 9-pixel margin. The margin pixel must be
    // partly transparent black, which is the shadow's colour.
    const QRgb card = image.pixel(20, image.height() / 2);
    QCOMPARE(card, qRgb(255, 255, 255));
    const QRgb margin = image.pixel(4, image.height() / 2);
    QVERIFY(qAlpha(margin) > 0 && qAlpha(margin) < 255);
    QCOMPARE(qRed(margin), 0);
    QVERIFY(!Label(dlg, "countDownLab")->isVisible());
    QVERIFY(confirm->isVisible());
}

void TestAskDlg::hintMsg_isShownAsPlainTextAndMayBeEmpty_data()
{
    QTest::addColumn<QString>("text");
    // An empty string must show as an empty label, with no placeholder put in its place.
    QTest::newRow("empty") << QString();
    QTest::newRow("message") << QStringLiteral("网络情况不好，刷新课程列表失败，请检查网络");
    // The markup must appear literally, because the label uses plain-text format.
    QTest::newRow("markup stays text") << QStringLiteral("<b>你不是学生！</b>");
}

void TestAskDlg::hintMsg_isShownAsPlainTextAndMayBeEmpty()
{
    QFETCH(QString, text);
    AskDlg dlg;
    dlg.SetHintMsg(text);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QLabel* hint = Label(dlg, "hintMsg");
    QCOMPARE(hint->text(), text);
    QCOMPARE(hint->textFormat(), Qt::PlainText);
    QVERIFY(hint->wordWrap());
    QCOMPARE(hint->alignment(), Qt::AlignCenter);
    QCOMPARE(Label(dlg, "title")->text(), QStringLiteral("温馨提醒"));
}

void TestAskDlg::modal_everyEndingYieldsZero_data()
{
    QTest::addColumn<QString>("ending");
    QTest::newRow("confirm button") << QStringLiteral("confirm");
    QTest::newRow("escape key") << QStringLiteral("escape");
    QTest::newRow("closed by owner") << QStringLiteral("close");
}

void TestAskDlg::modal_everyEndingYieldsZero()
{
    QFETCH(QString, ending);
    QWidget owner;
    owner.show();
    AskDlg dlg(&owner);
    dlg.SetHintMsg(QStringLiteral("你不是学生！"));
    // The dialog declares ConfirmNoShow for a "不再提醒" choice it never offers: no
    // ending emits it.
    QSignalSpy noShow(&dlg, SIGNAL(ConfirmNoShow(bool)));
    QVERIFY(noShow.isValid());
    bool wasModal = false;
    // exec() blocks in its own event loop, so the ending is queued on a timer owned by the dialog
    // and runs inside that loop. It first notes whether the dialog is the active modal widget.
    QTimer::singleShot(100, &dlg, [&] {
        wasModal = QApplication::activeModalWidget() == &dlg;
        if (ending == QLatin1String("confirm"))
            QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("confirmBtn")), Qt::LeftButton);
        else if (ending == QLatin1String("escape"))
            QTest::keyClick(&dlg, Qt::Key_Escape);
        else
            dlg.close();
    });
    // A result other than 0 would show that some ending was not the dialog's own.
    dlg.setResult(7);
    // All three endings must replace the preset result 7 with 0.
    QCOMPARE(dlg.exec(), 0);
    QVERIFY(wasModal);
    QVERIFY(!dlg.isVisible());
    QCOMPARE(noShow.count(), 0);
}

void TestAskDlg::countDown_showsThreeAtOnceTicksEverySecondAndClosesOnFourthTick()
{
    // The dialog is made on the heap with delete-on-close, so the QPointer going null shows that
    // the dialog closed itself.
    auto* dlg = new AskDlg;
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->SetHintMsg(QStringLiteral("聊天室已重新连接"));
    dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg));
    QPointer<AskDlg> alive(dlg);
    QLabel* label = Label(*dlg, "countDownLab");
    // The first QTimer child is taken as the count-down timer, and it must stay idle until
    // StartCountDown.
    auto* timer = dlg->findChild<QTimer*>();
    QVERIFY(timer);
    QVERIFY(!timer->isActive());

    QStringList seen;
    QList<bool> visibleAtTick;
    // This records the label text and the dialog's visibility at every timeout of the count-down
    // timer.
    connect(timer, &QTimer::timeout, this, [&] {
        seen << label->text();
        visibleAtTick << dlg->isVisible();
    });
    dlg->StartCountDown();
    // With a one-second interval the label goes 3s, 2s, 1s, 0s, and the fourth tick closes the
    // dialog, about four seconds in all.
    QCOMPARE(timer->interval(), 1000);
    QVERIFY(label->isVisible());
    QCOMPARE(label->text(), QStringLiteral("3s"));

    // The timer is a child of the dialog and is destroyed with it. Once the pointer is null, no
    // more ticks reach the lambda's captured label.
    QTRY_VERIFY_WITH_TIMEOUT(alive.isNull(), testsupport::kWaitLimitMs);
    // Texts after the 1st to 4th tick: the fourth one closes the dialog.
    QCOMPARE(seen.mid(0, 3), (QStringList{QStringLiteral("2s"), QStringLiteral("1s"), QStringLiteral("0s")}));
    // Exactly four ticks: nothing fires after the dialog is gone.
    QCOMPARE(seen.size(), 4);
    QCOMPARE(visibleAtTick.mid(0, 3), (QList<bool>{true, true, true}));
}

void TestAskDlg::modeless_secondNoticeDeletesFirstEvenWhileCountingDown()
{
    NoticeOwner owner;
    owner.show();
    // The first notice counts down, and the wait below lets its label pass 3s so that the
    // replacement happens mid count-down.
    owner.ShowNotice(QStringLiteral("老师不在教室"), true);
    QPointer<AskDlg> first = owner.notice;
    // The first notice is mid count-down: its first second has gone.
    QTRY_VERIFY(!first || Label(*first, "countDownLab")->text() != QStringLiteral("3s"));
    QVERIFY(first);
    owner.ShowNotice(QStringLiteral("网络情况不好，刷新课程列表失败，请检查网络"), false);
    // The deletion is immediate, not deferred, so the guarded pointer is already null.
    QVERIFY(first.isNull());
    QCOMPARE(owner.findChildren<AskDlg*>().size(), 1);
    QVERIFY(owner.notice->isVisible());
    // 4.2 seconds outlasts the whole count-down of four one-second ticks.
    QTest::qWait(4200);  // the deleted notice's count-down must not reach the new one
    QVERIFY(owner.notice && owner.notice->isVisible());

    QPointer<AskDlg> second = owner.notice;
    QTest::mouseClick(second->findChild<QPushButton*>(QStringLiteral("confirmBtn")), Qt::LeftButton);
    // Delete-on-close deletes through a deferred deletion, so the wait lets the event loop run
    // until the pointer clears.
    QTRY_VERIFY(second.isNull());  // delete-on-close
}

void TestAskDlg::drag_followsLeftButtonOnlyAndAnyReleaseEndsIt()
{
    AskDlg dlg;
    dlg.move(200, 200);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    const QPoint start = dlg.pos();
    // The grip point is in global coordinates, 40 pixels right of and 10 below the dialog's
    // top-left corner.
    const QPoint grip = start + QPoint(40, 10);

    SendMouse(&dlg, QEvent::MouseButtonPress, Qt::RightButton, grip);
    SendMouse(&dlg, QEvent::MouseMove, Qt::RightButton, grip + QPoint(30, 20));
    // A right-button press followed by a move must not drag the dialog.
    QCOMPARE(dlg.pos(), start);
    SendMouse(&dlg, QEvent::MouseButtonRelease, Qt::RightButton, grip + QPoint(30, 20));

    SendMouse(&dlg, QEvent::MouseButtonPress, Qt::LeftButton, grip);
    SendMouse(&dlg, QEvent::MouseMove, Qt::LeftButton, grip + QPoint(30, 20));
    // A left drag moves the dialog by the pointer's offset from the press point: a move of +30,+20
    // puts it at start+30,+20.
    QCOMPARE(dlg.pos(), start + QPoint(30, 20));
    SendMouse(&dlg, QEvent::MouseMove, Qt::LeftButton, grip + QPoint(-10, 5));
    // The offset is measured from the original press and not from the last move, so -10,+5 puts
    // the dialog at start-10,+5.
    QCOMPARE(dlg.pos(), start + QPoint(-10, 5));

    // A release of another button ends the drag too.
    SendMouse(&dlg, QEvent::MouseButtonRelease, Qt::RightButton, grip + QPoint(-10, 5));
    SendMouse(&dlg, QEvent::MouseMove, Qt::NoButton, grip + QPoint(50, 50));
    // A later move with no button held must leave the dialog where the drag ended.
    QCOMPARE(dlg.pos(), start + QPoint(-10, 5));
}

QTEST_MAIN(TestAskDlg)
#include "tst_askdlg.moc"
