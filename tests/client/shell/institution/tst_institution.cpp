// The institution choice in real windows: its two variants, choosing a row with
// the mouse, confirming, cancelling, and the scroll-reporting list.
#include "AskDlg.h"
#include "CustomCheckBox.h"
#include "CustomWheelListWidget.h"
#include "InstitutionWid.h"
#include "SwitchInstitution.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <functional>

#include "ModalWaits.h"
#include "ScreenPixels.h"
#include "WidgetLookup.h"

using testsupport::HandleNextModal;

namespace {

using Institutions = std::vector<InstitutionInfo>;

// Each record is uid, name, jg_id. The second name holds HTML tags so the tests can check it is
// shown as plain text.
Institutions ThreeInstitutions()
{
    return {{"u1", "北辰学堂", "10"}, {"u2", "<b>南山</b>书院", "20"}, {"u3", "东湖课堂", "30"}};
}

// Returns the row widgets in list order. An entry is null where the row widget is not an
// InstitutionWid, and the result is empty if the list is not found.
std::vector<InstitutionWid*> Rows(SwitchInstitution& dlg)
{
    auto* list = dlg.findChild<QListWidget*>(QStringLiteral("listWidget"));
    std::vector<InstitutionWid*> rows;
    for (int i = 0; list && i < list->count(); ++i)
        rows.push_back(qobject_cast<InstitutionWid*>(list->itemWidget(list->item(i))));
    return rows;
}

// One character per row, 'x' for ticked and '.' for not. For example "x.." means only the first
// row is ticked.
QString Ticks(SwitchInstitution& dlg)
{
    QString ticks;
    for (InstitutionWid* row : Rows(dlg))
        ticks += row && row->IsChecked() ? QLatin1Char('x') : QLatin1Char('.');
    return ticks;
}

// Assumes the footer label exists; a missing label would dereference null.
QString Footer(SwitchInstitution& dlg)
{
    return dlg.findChild<QLabel*>(QStringLiteral("currentInstitutionLab"))->text();
}

QPushButton* Button(QWidget& dlg, const char* name)
{
    return dlg.findChild<QPushButton*>(QString::fromLatin1(name));
}

}  // namespace

class TestInstitution : public QObject {
    Q_OBJECT
private slots:
    void init();
    void startingTick_data();
    void startingTick();
    void namesArePlainTextWithoutDirectionControls();
    void confirmTakesTickedRow();
    void pressChoosesRow_data();
    void pressChoosesRow();
    void confirmWithoutChoiceKeepsDialog();
    void cancelAndEscapeGiveOne_data();
    void cancelAndEscapeGiveOne();
    void wheelListReportsEveryMove();
    void paintsBackWidgetInsideTransparentShadowRoom();
};

void TestInstitution::init()
{
    // A modal left open by an earlier test would be taken for the one a test waits for, so none
    // may be open at the start.
    QVERIFY(!QApplication::activeModalWidget());
}

void TestInstitution::startingTick_data()
{
    QTest::addColumn<bool>("withCurrent");
    QTest::addColumn<QString>("currentJgId");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("ticks");
    QTest::addColumn<QString>("footer");

    // Without a current id the first row starts ticked and the footer names it. An empty list
    // leaves the footer as the bare prefix "当前机构：".
    QTest::newRow("list only: first ticked") << false << QString() << 3 << "x.."
                                             << "当前选择机构: 北辰学堂";
    QTest::newRow("list only, empty") << false << QString() << 0 << ""
                                      << "当前机构：";
    QTest::newRow("current matches second") << true << "20" << 3 << ".x."
                                            << "当前选择机构: <b>南山</b>书院";
    QTest::newRow("current not in list") << true << "99" << 3 << "..."
                                         << "当前机构：";
    // "2" matches neither "20" nor any other jg_id, so the current id must equal the whole jg_id,
    // not a prefix of it.
    QTest::newRow("current compared byte-wise") << true << "2" << 3 << "..."
                                                << "当前机构：";
}

void TestInstitution::startingTick()
{
    QFETCH(bool, withCurrent);
    QFETCH(QString, currentJgId);
    QFETCH(int, count);
    QFETCH(QString, ticks);
    QFETCH(QString, footer);

    Institutions list = ThreeInstitutions();
    // resize truncates the three records to count, so 0 gives an empty list.
    list.resize(count);
    // One constructor takes the current jg_id to pre-tick a matching row. The other takes only the
    // list.
    std::unique_ptr<SwitchInstitution> dlg(withCurrent ? new SwitchInstitution(currentJgId.toStdString(), list)
                                                       : new SwitchInstitution(list));
    dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
    QCOMPARE(Ticks(*dlg), ticks);
    QCOMPARE(Footer(*dlg), footer);
}

void TestInstitution::namesArePlainTextWithoutDirectionControls()
{
    Institutions list = ThreeInstitutions();
    // A name that would read reversed ("堂课湖西") with its direction controls.
    list.push_back({"u4", "\u202E西湖课堂\u061C", "40"});
    SwitchInstitution dlg(list);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    auto* name = Rows(dlg).at(1)->findChild<QLabel*>(QStringLiteral("institutionNameLab"));
    QCOMPARE(name->text(), QStringLiteral("<b>南山</b>书院"));
    // Plain-text format makes the tags show literally instead of making "南山" bold.
    QCOMPARE(name->textFormat(), Qt::PlainText);
    QCOMPARE(dlg.findChild<QLabel*>(QStringLiteral("currentInstitutionLab"))->textFormat(), Qt::PlainText);

    auto* reversed = Rows(dlg).at(3)->findChild<QLabel*>(QStringLiteral("institutionNameLab"));
    // The label shows the name without its direction controls.
    QCOMPARE(reversed->text(), QStringLiteral("西湖课堂"));
    dlg.findChild<QListWidget*>(QStringLiteral("listWidget"))->scrollToBottom();
    // The fourth row lies below the visible part until the list scrolls. QTRY waits for the layout
    // before the click lands on it.
    QTRY_VERIFY(reversed->isVisible() && !reversed->visibleRegion().isEmpty());
    QTest::mouseClick(reversed, Qt::LeftButton);
    QCOMPARE(Footer(dlg), QStringLiteral("当前选择机构: 西湖课堂"));
    // The record itself keeps the service's text.
    QTest::mouseClick(Button(dlg, "confirmBtn"), Qt::LeftButton);
    // Only the display strips the controls; the chosen record keeps the bytes it was given.
    QCOMPARE(dlg.ChosenInstitution().jg_name, std::string("\u202E西湖课堂\u061C"));
}

// "确定" at once takes the pre-ticked first row.
void TestInstitution::confirmTakesTickedRow()
{
    SwitchInstitution dlg(ThreeInstitutions());
    QSignalSpy finished(&dlg, &QDialog::finished);
    dlg.open();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QTest::mouseClick(Button(dlg, "confirmBtn"), Qt::LeftButton);
    QCOMPARE(finished.count(), 1);
    // Confirming finishes the dialog with result 0.
    QCOMPARE(finished.first().first().toInt(), 0);
    QCOMPARE(dlg.ChosenInstitution().uid, std::string("u1"));
    QCOMPARE(dlg.ChosenInstitution().jg_name, std::string("北辰学堂"));
    QCOMPARE(dlg.ChosenInstitution().jg_id, std::string("10"));
}

void TestInstitution::pressChoosesRow_data()
{
    // The button is stored as an int and cast back to Qt::MouseButton at the click.
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("onBox");

    QTest::newRow("left on name") << int(Qt::LeftButton) << false;
    QTest::newRow("right on name") << int(Qt::RightButton) << false;
    QTest::newRow("left on box") << int(Qt::LeftButton) << true;
    QTest::newRow("right on box") << int(Qt::RightButton) << true;
}

// Pressing a row (anywhere, any button) ticks it, clears the previous tick,
// renames the footer, on the screen too, and "确定" then takes that row.
void TestInstitution::pressChoosesRow()
{
    QFETCH(int, button);
    QFETCH(bool, onBox);

    SwitchInstitution dlg(ThreeInstitutions());
    QSignalSpy finished(&dlg, &QDialog::finished);
    dlg.open();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCOMPARE(Ticks(dlg), QStringLiteral("x.."));
    auto* back = dlg.findChild<QWidget*>(QStringLiteral("backWid"));
    QCOMPARE(testsupport::WaitForScreenToShow(*back), 0);
    // A screen image taken before the press is compared with one taken after it, to show that the
    // new tick and footer are really painted.
    const QImage before = testsupport::ScreenImage(*back);

    InstitutionWid* third = Rows(dlg).at(2);
    // The third row must emit its selection signal exactly once for one press.
    QSignalSpy chosen(third, &InstitutionWid::UpdateSwitchInstChBoxStatus);
    // The press goes either to the row's check box or to its name label, so both parts of a row
    // must choose it.
    QWidget* target = onBox ? static_cast<QWidget*>(third->findChild<CustomCheckBox*>())
                            : static_cast<QWidget*>(third->findChild<QLabel*>(QStringLiteral("institutionNameLab")));
    QVERIFY(target);
    QTest::mouseClick(target, Qt::MouseButton(button));

    QCOMPARE(chosen.count(), 1);
    QCOMPARE(Ticks(dlg), QStringLiteral("..x"));
    QCOMPARE(Footer(dlg), QStringLiteral("当前选择机构: 东湖课堂"));
    QCOMPARE(testsupport::WaitForScreenToShow(*back), 0);
    // More than 100 pixels must differ between the two screen images.
    QVERIFY(testsupport::DifferingPixels(before, testsupport::ScreenImage(*back)) > 100);

    QTest::mouseClick(Button(dlg, "confirmBtn"), Qt::LeftButton);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toInt(), 0);
    QCOMPARE(dlg.ChosenInstitution().uid, std::string("u3"));
    QCOMPARE(dlg.ChosenInstitution().jg_id, std::string("30"));
}

// With no tick, "确定" shows "请先选择一个机构" over the dialog and keeps it open.
void TestInstitution::confirmWithoutChoiceKeepsDialog()
{
    // "99" matches no jg_id, so no row starts ticked.
    SwitchInstitution dlg("99", ThreeInstitutions());
    QSignalSpy finished(&dlg, &QDialog::finished);
    dlg.open();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));

    QString hint;
    QWidget* askParent = nullptr;
    // The first callable clicks "确定", which opens the AskDlg. The second inspects that dialog
    // while it is open. The result tells whether such a dialog appeared.
    const bool asked = HandleNextModal<AskDlg>([&] { QTest::mouseClick(Button(dlg, "confirmBtn"), Qt::LeftButton); },
                                               [&](AskDlg* ask) {
                                                   hint = ask->findChild<QLabel*>(QStringLiteral("hintMsg"))->text();
                                                   askParent = ask->parentWidget();
                                               });
    QVERIFY(asked);
    QCOMPARE(hint, QStringLiteral("请先选择一个机构"));
    // The hint is parented to the switch dialog, so it shows over it.
    QCOMPARE(askParent, &dlg);
    QCOMPARE(finished.count(), 0);
    QVERIFY(dlg.isVisible());
    // No institution is handed over while the dialog stays open.
    QVERIFY(dlg.ChosenInstitution().jg_id.empty());
}

void TestInstitution::cancelAndEscapeGiveOne_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("count");

    QTest::newRow("cancel") << "cancel" << 3;
    QTest::newRow("escape") << "escape" << 3;
    QTest::newRow("escape, empty list") << "escape" << 0;
    QTest::newRow("window close") << "close" << 3;
}

// Leaving without a confirmation is 1 and never hands over an institution.
void TestInstitution::cancelAndEscapeGiveOne()
{
    QFETCH(QString, action);
    QFETCH(int, count);

    Institutions list = ThreeInstitutions();
    list.resize(count);
    SwitchInstitution dlg(list);
    // The cancel text is set and checked before opening, and the button keeps its name
    // "cancelBtn".
    dlg.SetCancelButtonText(QStringLiteral("退出"));
    QCOMPARE(Button(dlg, "cancelBtn")->text(), QStringLiteral("退出"));
    QSignalSpy finished(&dlg, &QDialog::finished);
    dlg.open();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));

    if (action == QLatin1String("cancel"))
        QTest::mouseClick(Button(dlg, "cancelBtn"), Qt::LeftButton);
    else if (action == QLatin1String("escape"))
        QTest::keyClick(&dlg, Qt::Key_Escape);
    else
        dlg.close();

    QCOMPARE(finished.count(), 1);
    // Every way of leaving gives result 1, including Escape on an empty list.
    QCOMPARE(finished.first().first().toInt(), 1);
    QVERIFY(dlg.ChosenInstitution().uid.empty());
    QVERIFY(dlg.ChosenInstitution().jg_id.empty());
}

// Rows added at the bottom, the owner scrolling and the wheel all report the new
// position.
void TestInstitution::wheelListReportsEveryMove()
{
    CustomWheelListWidget list;
    list.resize(200, 100);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QSignalSpy moved(&list, &CustomWheelListWidget::ValueChange);
    // WheelChange and ScrollToBottom must not fire in any step below; both counts are checked at
    // the end.
    QSignalSpy never1(&list, &CustomWheelListWidget::WheelChange);
    QSignalSpy never2(&list, &CustomWheelListWidget::ScrollToBottom);

    for (int i = 0; i < 50; ++i)
        list.addItem(QStringLiteral("line %1").arg(i));
    list.scrollToBottom();
    // The position may be reported after the call returns, so QTRY waits for it.
    QTRY_VERIFY(!moved.isEmpty());
    QCOMPARE(moved.last().first().toInt(), list.verticalScrollBar()->maximum());
    QVERIFY(list.verticalScrollBar()->maximum() > 0);

    moved.clear();
    const QPoint centre = list.viewport()->rect().center();
    // An angle delta of (0, 120) is one wheel notch upward, which moves the list up from the
    // bottom.
    QWheelEvent wheel(centre, list.viewport()->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list.viewport(), &wheel);
    QTRY_VERIFY(!moved.isEmpty());
    QCOMPARE(moved.last().first().toInt(), list.verticalScrollBar()->value());
    QVERIFY(list.verticalScrollBar()->value() < list.verticalScrollBar()->maximum());

    // Growing the list while at the bottom and following it reports the new end.
    list.scrollToBottom();
    moved.clear();
    for (int i = 0; i < 5; ++i)
        list.addItem(QStringLiteral("more %1").arg(i));
    list.scrollToBottom();
    QTRY_VERIFY(!moved.isEmpty());
    QCOMPARE(moved.last().first().toInt(), list.verticalScrollBar()->maximum());
    QCOMPARE(never1.count(), 0);
    QCOMPARE(never2.count(), 0);
}

// What the dialog paints: the grey back widget and the white footer inside a
// margin that only the shadow touches. The picture is kept for a look.
void TestInstitution::paintsBackWidgetInsideTransparentShadowRoom()
{
    SwitchInstitution dlg(ThreeInstitutions());
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // A short wait lets the dialog and its shadow finish painting before the grab.
    QTest::qWait(50);
    const QImage shot = dlg.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QString folder = QDir::currentPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    shot.save(folder + QStringLiteral("/SwitchInstitution.png"));

    const QRect back = dlg.findChild<QWidget*>(QStringLiteral("backWid"))->geometry();
    // The back widget sits inside a 9-pixel margin that leaves room for the shadow.
    QCOMPARE(back.topLeft(), QPoint(9, 9));
    // A point 3 pixels inside the back widget is the grey (245, 245, 245).
    QCOMPARE(shot.pixelColor(back.topLeft() + QPoint(3, 3)), QColor(245, 245, 245));
    auto* bottom = dlg.findChild<QWidget*>(QStringLiteral("bottomWid"));
    QCOMPARE(shot.pixelColor(bottom->mapTo(&dlg, QPoint(2, 2))), QColor(Qt::white));
    // The corners of the margin stay (almost) clear; beside the back widget the
    // shadow is darker than the far corner.
    QVERIFY(shot.pixelColor(0, 0).alpha() < 40);
    // Just right of the back widget the shadow is more opaque than at the corner (0, 0).
    QVERIFY(shot.pixelColor(back.right() + 3, back.center().y()).alpha() > shot.pixelColor(0, 0).alpha());
}

QTEST_MAIN(TestInstitution)
#include "tst_institution.moc"
