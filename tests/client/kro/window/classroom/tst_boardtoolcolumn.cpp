// The board's tool column on a real form under Xvfb, against a recording board:
// the look the tools emit on the buttons, slider and page, a tool chosen through
// the button group, the palette beside the colour button with its colour coming
// back through the window's slot, and the paint button showing and hiding it.

#include "BoardToolColumn.h"
#include "BoardTools.h"
#include "ClassroomPermissions.h"
#include "ColorPaletteWid.h"
#include "KroWindowForm.h"
#include "RecordingBoard.h"

#include <QApplication>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QtTest>

#include <memory>

namespace {

QImage IconImage(const QIcon& icon)
{
    return icon.pixmap(QSize(24, 24)).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage PictureImage(const QString& name)
{
    return IconImage(QIcon(QStringLiteral(":/kro/Resources/kro/") + name));
}

}  // namespace

// The window the palette calls back by name, with the form, the tools and the column.
class ToolWindow : public QWidget {
    Q_OBJECT
public:
    ToolWindow()
    {
        form.Setup(this);
        tools = std::make_unique<BoardTools>([this] { return &board; }, permissions);
        column = std::make_unique<BoardToolColumn>(*tools, *this, form);
        connect(&column->Buttons(), &QButtonGroup::idClicked, tools.get(), &BoardTools::Click);
        tools->SetDrawEnabled(false);
        move(30, 30);
    }

    ColorPaletteWid* Palette() const
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* palette = qobject_cast<ColorPaletteWid*>(widget))
                return palette;
        }
        return nullptr;
    }

public slots:
    void ColorUpdate(int red, int green, int blue) { tools->SetColor(red, green, blue); }

public:
    KroWindowForm form;
    RecordingBoard board;
    ClassroomPermissions permissions;
    std::unique_ptr<BoardTools> tools;
    std::unique_ptr<BoardToolColumn> column;
};

class TestBoardToolColumn : public QObject {
    Q_OBJECT
private slots:
    void showsTheLook_data();
    void showsTheLook();
    void toolAndPalette();
    void paintButtonShowsAndHidesTheColumn();
};

void TestBoardToolColumn::showsTheLook_data()
{
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<bool>("screenShare");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("penIcon");
    QTest::newRow("not allowed") << false << false << false << 0 << "mute_pen.png";
    QTest::newRow("allowed") << true << false << true << 0 << "active_pen.png";
    QTest::newRow("allowed under the screen share") << true << true << false << 1 << "mute_pen.png";
}

void TestBoardToolColumn::showsTheLook()
{
    QFETCH(bool, allowed);
    QFETCH(bool, screenShare);
    QFETCH(bool, usable);
    QFETCH(int, page);
    QFETCH(QString, penIcon);
    ToolWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.tools->SetDrawEnabled(allowed);
    if (screenShare)
        w.tools->ShowScreenShare();
    for (QAbstractButton* button : w.column->Buttons().buttons())
        QCOMPARE(button->isEnabled(), usable);
    QCOMPARE(w.column->Buttons().buttons().size(), 8);
    QCOMPARE(w.form.penWidthSlider->isEnabled(), usable);
    QCOMPARE(w.form.stackedWidget->currentIndex(), page);
    QCOMPARE(IconImage(w.form.penBtn->icon()), PictureImage(penIcon));
    QCOMPARE(w.board.drawEnable, usable);
}

void TestBoardToolColumn::toolAndPalette()
{
    ToolWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.tools->SetDrawEnabled(true);

    // The buttons' ids are the tools'.
    QTest::mouseClick(w.form.rectBtn, Qt::LeftButton);
    QCOMPARE(w.board.toolType, SLATRIX_TOOL_TYPE_RECTANGLE);
    QCOMPARE(IconImage(w.form.rectBtn->icon()), PictureImage("active_rect.png"));
    QCOMPARE(IconImage(w.form.penBtn->icon()), PictureImage("pen.png"));
    QTest::mouseClick(w.form.undoBtn, Qt::LeftButton);
    QCOMPARE(w.board.undos, 1);

    // The colour button opens the palette beside it, on its left.
    QTest::mouseClick(w.form.colorBtn, Qt::LeftButton);
    ColorPaletteWid* palette = w.Palette();
    QVERIFY(palette != nullptr);
    QTRY_VERIFY(palette->isVisible());
    const QRect button(w.form.colorBtn->mapToGlobal(QPoint(0, 0)), w.form.colorBtn->size());
    QVERIFY(palette->geometry().right() < button.left());
    QVERIFY(palette->geometry().top() <= button.center().y() && button.center().y() <= palette->geometry().bottom());
    // A colour comes back through the window's slot: the board's brush, the
    // button's colour, and the palette hides.
    QTest::mouseClick(palette->findChild<QPushButton*>(QStringLiteral("redBtn")), Qt::LeftButton);
    QTRY_VERIFY(!palette->isVisible());
    QCOMPARE(int(w.board.brushColor.r), 233);
    QVERIFY(w.form.colorBtn->styleSheet().contains(QStringLiteral("rgba(233, 10, 10, 1)")));

    // The column closes it for good (the window closes).
    QPointer<ColorPaletteWid> guard(palette);
    w.column->ClosePalette();
    QVERIFY(guard.isNull());
}

void TestBoardToolColumn::paintButtonShowsAndHidesTheColumn()
{
    ToolWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.form.paintWid->isVisible());
    w.column->ToggleColumn();
    QVERIFY(!w.form.paintWid->isVisible());
    QCOMPARE(IconImage(w.form.paintBtn->icon()), PictureImage("paint.png"));
    w.column->ToggleColumn();
    QVERIFY(w.form.paintWid->isVisible());
    QCOMPARE(IconImage(w.form.paintBtn->icon()), PictureImage("active_paint.png"));
}

QTEST_MAIN(TestBoardToolColumn)
#include "tst_boardtoolcolumn.moc"
