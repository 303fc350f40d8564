// The board tools' decisions and looks against a recording board.

#include "BoardTools.h"

#include "RecordingBoard.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Gives the argument of the last LookChanged emission, or a default-built look when the spy caught
// none, so a check after no emission compares against the defaults instead of indexing an empty
// list.
BoardToolsLook LastLook(const QSignalSpy& spy)
{
    return spy.isEmpty() ? BoardToolsLook() : spy.last().at(0).value<BoardToolsLook>();
}

}  // namespace

// Drives BoardTools without widgets: each case builds the tools over a RecordingBoard through a
// getter lambda, then reads back the emitted signals through QSignalSpy and the fields the board
// recorded.
class TestBoardTools : public QObject {
    Q_OBJECT

private slots:
    void lookFollowsPermissionAndPage_data();
    void lookFollowsPermissionAndPage();
    void clicks_data();
    void clicks();
    void undoRedoIconsWhileTheBoardDraws();
    void colourAndThicknessReachTheBoard();
};

// Each row sets the permission, optionally enters the screen share and optionally leaves it again,
// then names the look expected. The usable colour style has no trailing semicolon while the dimmed
// one has one, and QCOMPARE needs the strings to match exactly.
void TestBoardTools::lookFollowsPermissionAndPage_data()
{
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<bool>("screenShare");
    QTest::addColumn<bool>("shareEndsAfter");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("eraserIcon");
    QTest::addColumn<QString>("undoIcon");
    QTest::addColumn<QString>("colorStyle");
    const QString usableColor = QStringLiteral("background-color:rgba(15, 142, 243, 1)");
    const QString dimColor = QStringLiteral("background-color:rgba(15, 142, 243, 0.5);");
    QTest::newRow("allowed on the board") << true << false << false << true << 0 << "active_erase.png"
                                          << "undo.png" << usableColor;
    QTest::newRow("not allowed") << false << false << false << false << 0 << "mute_erase.png"
                                 << "mute_undo.png" << dimColor;
    // Under the screen share the tools are unusable and page 1 shows even with the permission;
    // ending the share goes back to page 0 and to whatever the permission alone allows, as the
    // last two rows check.
    QTest::newRow("allowed under the screen share") << true << true << false << false << 1 << "mute_erase.png"
                                                    << "mute_undo.png" << dimColor;
    // The permission outlives the screen share.
    QTest::newRow("allowed, share over") << true << true << true << true << 0 << "active_erase.png"
                                         << "undo.png" << usableColor;
    QTest::newRow("not allowed, share over") << false << true << true << false << 0 << "mute_erase.png"
                                             << "mute_undo.png" << dimColor;
}

void TestBoardTools::lookFollowsPermissionAndPage()
{
    QFETCH(bool, allowed);
    QFETCH(bool, screenShare);
    QFETCH(bool, shareEndsAfter);
    QFETCH(bool, usable);
    QFETCH(int, page);
    QFETCH(QString, eraserIcon);
    QFETCH(QString, undoIcon);
    QFETCH(QString, colorStyle);
    RecordingBoard board;
    // The board starts on the eraser, so the usable look marks the eraser active while the pen
    // icon stays the plain pen.png.
    board.toolType = SLATRIX_TOOL_TYPE_ERASER;
    ClassroomPermissions permissions;
    BoardTools tools([&board] { return &board; }, permissions);
    // The spy is attached before SetDrawEnabled so that the first look change is caught too.
    QSignalSpy looks(&tools, &BoardTools::LookChanged);
    tools.SetDrawEnabled(allowed);
    if (screenShare)
        tools.ShowScreenShare();
    if (shareEndsAfter)
        tools.ShowBoard();
    const BoardToolsLook look = LastLook(looks);
    QCOMPARE(look.usable, usable);
    // The board's own draw flag has to follow the same usable state as the look.
    QCOMPARE(board.drawEnable, usable);
    QCOMPARE(look.page, page);
    QCOMPARE(look.toolIcons.size(), int(BoardTools::kDrawingTools));
    QCOMPARE(look.toolIcons.at(BoardTools::Eraser), eraserIcon);
    QCOMPARE(look.toolIcons.at(BoardTools::Pen), QString(usable ? "pen.png" : "mute_pen.png"));
    QCOMPARE(look.undoIcon, undoIcon);
    QCOMPARE(look.largeMarkIcon, QString(usable ? "max_circular.png" : "mute_max_circular.png"));
    QCOMPARE(look.colorStyle, colorStyle);
}

// Ids 1 to 4 pick drawing tools, 5 asks for the palette, 6 and 7 reach undo and redo, and 8
// matches nothing. Rows without a tool change expect the board to stay on the pen, the tool it
// starts with, and no ToolChanged.
void TestBoardTools::clicks_data()
{
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<bool>("withBoard");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("toolType");        // the board's tool afterwards
    QTest::addColumn<QString>("activeIcon");  // the chosen tool's icon, empty: no tool change
    QTest::addColumn<int>("palette");
    QTest::addColumn<int>("undos");
    QTest::addColumn<int>("redos");
    QTest::newRow("eraser") << true << true << 1 << int(SLATRIX_TOOL_TYPE_ERASER) << "active_erase.png" << 0 << 0 << 0;
    QTest::newRow("ellipse") << true << true << 2 << int(SLATRIX_TOOL_TYPE_ELLIPSE) << "active_circular.png" << 0 << 0
                             << 0;
    QTest::newRow("rectangle") << true << true << 3 << int(SLATRIX_TOOL_TYPE_RECTANGLE) << "active_rect.png" << 0 << 0
                               << 0;
    QTest::newRow("line") << true << true << 4 << int(SLATRIX_TOOL_TYPE_LINE) << "active_line.png" << 0 << 0 << 0;
    QTest::newRow("colour") << true << true << 5 << int(SLATRIX_TOOL_TYPE_PEN) << "" << 1 << 0 << 0;
    QTest::newRow("undo") << true << true << 6 << int(SLATRIX_TOOL_TYPE_PEN) << "" << 0 << 1 << 0;
    QTest::newRow("redo") << true << true << 7 << int(SLATRIX_TOOL_TYPE_PEN) << "" << 0 << 0 << 1;
    QTest::newRow("unknown id") << true << true << 8 << int(SLATRIX_TOOL_TYPE_PEN) << "" << 0 << 0 << 0;
    // A click without the permission, or without a board, leaves every recorded count at zero.
    QTest::newRow("not allowed") << false << true << 1 << int(SLATRIX_TOOL_TYPE_PEN) << "" << 0 << 0 << 0;
    QTest::newRow("no board") << true << false << 5 << int(SLATRIX_TOOL_TYPE_PEN) << "" << 0 << 0 << 0;
}

void TestBoardTools::clicks()
{
    QFETCH(bool, allowed);
    QFETCH(bool, withBoard);
    QFETCH(int, id);
    QFETCH(int, toolType);
    QFETCH(QString, activeIcon);
    QFETCH(int, palette);
    QFETCH(int, undos);
    QFETCH(int, redos);
    RecordingBoard board;
    ClassroomPermissions permissions;
    // The getter hands back nullptr for the no-board row, so Click has to cope with a missing
    // board.
    BoardTools tools([&board, withBoard]() -> SlatrixController* { return withBoard ? &board : nullptr; }, permissions);
    tools.SetDrawEnabled(allowed);
    QSignalSpy toolSpy(&tools, &BoardTools::ToolChanged);
    QSignalSpy paletteSpy(&tools, &BoardTools::PaletteRequested);
    tools.Click(id);
    QCOMPARE(int(board.toolType), toolType);
    QCOMPARE(toolSpy.count(), activeIcon.isEmpty() ? 0 : 1);
    if (!activeIcon.isEmpty()) {
        // ToolChanged carries the id and the whole icon list indexed by id; for id 3 the list must
        // hold active_rect.png at index 3 and no other active_ icon.
        QCOMPARE(toolSpy.first().at(0).toInt(), id);
        const QStringList icons = toolSpy.first().at(1).toStringList();
        QCOMPARE(icons.at(id), activeIcon);
        // Only the chosen tool looks active.
        QCOMPARE(icons.filter(QStringLiteral("active_")).size(), 1);
    }
    QCOMPARE(paletteSpy.count(), palette);
    QCOMPARE(board.undos, undos);
    QCOMPARE(board.redos, redos);
}

// Undo and redo availability is kept while drawing is off and applied when it turns on. Trace:
// SetCanUndo(true) emits nothing, enabling shows active_undo.png, and SetCanUndo(false) then emits
// once; because the count is still 1 after SetCanUndo(true) under the screen share, that later
// call emitted nothing.
void TestBoardTools::undoRedoIconsWhileTheBoardDraws()
{
    RecordingBoard board;
    ClassroomPermissions permissions;
    BoardTools tools([&board] { return &board; }, permissions);
    QSignalSpy undoSpy(&tools, &BoardTools::UndoIconChanged);
    QSignalSpy redoSpy(&tools, &BoardTools::RedoIconChanged);
    QSignalSpy looks(&tools, &BoardTools::LookChanged);
    // Not drawing: the availability is kept for later and nothing is shown yet.
    tools.SetCanUndo(true);
    QCOMPARE(undoSpy.count(), 0);
    tools.SetDrawEnabled(true);
    QCOMPARE(LastLook(looks).undoIcon, QStringLiteral("active_undo.png"));
    QCOMPARE(LastLook(looks).redoIcon, QStringLiteral("redo.png"));
    tools.SetCanRedo(true);
    QCOMPARE(redoSpy.count(), 1);
    QCOMPARE(redoSpy.last().at(0).toString(), QStringLiteral("active_redo.png"));
    tools.SetCanUndo(false);
    QCOMPARE(undoSpy.last().at(0).toString(), QStringLiteral("undo.png"));
    // Under the screen share the board does not draw: the look stays muted.
    tools.ShowScreenShare();
    tools.SetCanUndo(true);
    QCOMPARE(undoSpy.count(), 1);
    // Back on the board, the availability stored during the share shows in the new look.
    tools.ShowBoard();
    QCOMPARE(LastLook(looks).undoIcon, QStringLiteral("active_undo.png"));
}

// The getter is read on every call, so flipping boardThere switches it between nullptr and the
// board partway through the test.
void TestBoardTools::colourAndThicknessReachTheBoard()
{
    RecordingBoard board;
    bool boardThere = false;
    ClassroomPermissions permissions;
    BoardTools tools([&]() -> SlatrixController* { return boardThere ? &board : nullptr; }, permissions);
    QSignalSpy colorSpy(&tools, &BoardTools::ColorChanged);
    QSignalSpy looks(&tools, &BoardTools::LookChanged);
    // Without a board the colour is not taken.
    tools.SetColor(1, 2, 3);
    QCOMPARE(colorSpy.count(), 0);
    boardThere = true;
    // Thickness 3 has to reach the board as brushThin 90.
    tools.SetThickness(3);
    QCOMPARE(board.brushThin, 90u);
    tools.SetColor(200, 10, 0);
    QCOMPARE(int(board.brushColor.r), 200);
    QCOMPARE(int(board.brushColor.g), 10);
    // The colour arrives fully opaque, with alpha 255, although only three components were given.
    QCOMPARE(int(board.brushColor.a), 255);
    // ColorChanged uses a style with a space after the colon, unlike the look's colorStyle, so
    // each format is checked on its own.
    QCOMPARE(colorSpy.last().at(0).toString(), QStringLiteral("background-color: rgba(200, 10, 0, 1)"));
    // The chosen colour shows in the look, dimmed without the permission.
    tools.SetDrawEnabled(false);
    // Dropping the permission keeps the chosen colour but dims it to 0.5; enabling again restores
    // alpha 1.
    QCOMPARE(LastLook(looks).colorStyle, QStringLiteral("background-color:rgba(200, 10, 0, 0.5);"));
    tools.SetDrawEnabled(true);
    QCOMPARE(LastLook(looks).colorStyle, QStringLiteral("background-color:rgba(200, 10, 0, 1)"));
}

// QTEST_GUILESS_MAIN creates only a QCoreApplication, which is enough because BoardTools is built
// here without any widget.
QTEST_GUILESS_MAIN(TestBoardTools)
#include "tst_boardtools.moc"
