// The frameless-dialog base: which buttons drag, which releases end a drag, and
// the shadow panel that stays under the back widget.
#include "FramelessDialog.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QtTest>

namespace {

class Dialog : public FramelessDialog {
public:
    Dialog(DragButtons starts, DragButtons ends, ShadowOn shadowOn = ShadowOn::Dialog)
    {
        QWidget* back = AddBackWidget(QMargins(9, 9, 9, 9));
        auto* column = new QVBoxLayout(back);
        column->addWidget(new QLabel(QStringLiteral("内容"), back));
        resize(300, 200);
        SetDropShadow(20, QColor(0, 0, 0, 170), shadowOn);
        SetDrag(starts, ends);
    }
};

// A mouse event at a point of the screen, sent straight to the dialog.
void Send(QWidget& dlg, QEvent::Type type, Qt::MouseButton button, const QPoint& global)
{
    const Qt::MouseButton changed = type == QEvent::MouseMove ? Qt::NoButton : button;
    QMouseEvent event(type, dlg.mapFromGlobal(global), global, changed, button, Qt::NoModifier);
    QApplication::sendEvent(&dlg, &event);
}

}  // namespace

Q_DECLARE_METATYPE(FramelessDialog::DragButtons)
Q_DECLARE_METATYPE(Qt::MouseButton)

class TestFramelessDialog : public QObject {
    Q_OBJECT
private slots:
    void isFramelessOnTransparentBackground();
    void drag_data();
    void drag();
    void shadowPanelFollowsBackWidget();
};

void TestFramelessDialog::isFramelessOnTransparentBackground()
{
    Dialog dlg(FramelessDialog::DragButtons::Left, FramelessDialog::DragButtons::Any);
    QVERIFY(dlg.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(dlg.testAttribute(Qt::WA_TranslucentBackground));
    auto* back = dlg.findChild<QWidget*>(QStringLiteral("backWid"));
    QVERIFY(back);
    QVERIFY(back->testAttribute(Qt::WA_StyledBackground));
    QVERIFY(qobject_cast<QGraphicsDropShadowEffect*>(dlg.graphicsEffect()));
    QVERIFY(!dlg.findChild<QWidget*>(QStringLiteral("shadowWid")));
}

void TestFramelessDialog::drag_data()
{
    using B = FramelessDialog::DragButtons;
    QTest::addColumn<B>("starts");
    QTest::addColumn<B>("ends");
    QTest::addColumn<Qt::MouseButton>("press");
    QTest::addColumn<Qt::MouseButton>("release");
    QTest::addColumn<bool>("follows");        // the dialog follows the cursor after the press
    QTest::addColumn<bool>("stillDragging");  // and still after the release

    QTest::newRow("left drags") << B::Left << B::Any << Qt::LeftButton << Qt::LeftButton << true << false;
    QTest::newRow("right does not start a left drag")
        << B::Left << B::Any << Qt::RightButton << Qt::RightButton << false << false;
    QTest::newRow("any release ends") << B::Left << B::Any << Qt::LeftButton << Qt::RightButton << true << false;
    QTest::newRow("only a left release ends")
        << B::Left << B::Left << Qt::LeftButton << Qt::RightButton << true << true;
    QTest::newRow("any button drags") << B::Any << B::Any << Qt::RightButton << Qt::RightButton << true << false;
    QTest::newRow("no drag at all") << B::None << B::Any << Qt::LeftButton << Qt::LeftButton << false << false;
}

void TestFramelessDialog::drag()
{
    QFETCH(FramelessDialog::DragButtons, starts);
    QFETCH(FramelessDialog::DragButtons, ends);
    QFETCH(Qt::MouseButton, press);
    QFETCH(Qt::MouseButton, release);
    QFETCH(bool, follows);
    QFETCH(bool, stillDragging);

    Dialog dlg(starts, ends);
    dlg.move(100, 100);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    const QPoint start = dlg.pos();
    const QPoint grip = dlg.mapToGlobal(QPoint(150, 20));

    Send(dlg, QEvent::MouseButtonPress, press, grip);
    Send(dlg, QEvent::MouseMove, press, grip + QPoint(40, 25));
    const QPoint afterMove = follows ? start + QPoint(40, 25) : start;
    QCOMPARE(dlg.pos(), afterMove);

    Send(dlg, QEvent::MouseButtonRelease, release, grip + QPoint(40, 25));
    // Held buttons, so the move is delivered without mouse tracking.
    Send(dlg, QEvent::MouseMove, press, grip + QPoint(90, 90));
    QCOMPARE(dlg.pos(), stillDragging ? start + QPoint(90, 90) : afterMove);
}

// A dialog with a web view or a foreign window casts its shadow from a panel of
// its own, which keeps the back widget's geometry as the dialog is resized.
void TestFramelessDialog::shadowPanelFollowsBackWidget()
{
    Dialog dlg(FramelessDialog::DragButtons::Left, FramelessDialog::DragButtons::Any,
               FramelessDialog::ShadowOn::PanelBehindBackWidget);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QVERIFY(!dlg.graphicsEffect());
    auto* back = dlg.findChild<QWidget*>(QStringLiteral("backWid"));
    auto* panel = dlg.findChild<QWidget*>(QStringLiteral("shadowWid"));
    QVERIFY(panel);
    QVERIFY(qobject_cast<QGraphicsDropShadowEffect*>(panel->graphicsEffect()));
    QVERIFY(!back->graphicsEffect());
    QTRY_COMPARE(panel->geometry(), back->geometry());
    // Under the back widget, not over it.
    QVERIFY(dlg.children().indexOf(panel) < dlg.children().indexOf(back));

    dlg.resize(420, 260);
    QTRY_COMPARE(back->size(), QSize(420 - 18, 260 - 18));
    QTRY_COMPARE(panel->geometry(), back->geometry());
}

QTEST_MAIN(TestFramelessDialog)
#include "tst_framelessdialog.moc"
