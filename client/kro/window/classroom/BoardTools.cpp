/*
 * Turns tool clicks, slider and colour choices and permission changes into calls on the board and
 * into signals for the tool column. The board is fetched through the function on each call and may
 * be null, in which case most steps do nothing. Refresh rebuilds the whole look from
 * ClassroomPermissions, the remembered undo/redo state and the brush colour, and keeps the board's
 * drawing switch in step. SetDrawEnabled, ShowBoard and ShowScreenShare change the permissions
 * first and then call it.
 */
#include "BoardTools.h"

#include "SlatrixController.h"

#include <array>

namespace {

// Group ids 0-4: the board tools with their tool numbers.
constexpr std::array<SlatrixToolType, BoardTools::kDrawingTools> kToolNumbers = {
    SLATRIX_TOOL_TYPE_PEN, SLATRIX_TOOL_TYPE_ERASER, SLATRIX_TOOL_TYPE_ELLIPSE, SLATRIX_TOOL_TYPE_RECTANGLE,
    SLATRIX_TOOL_TYPE_LINE};

const char kSliderEnabled[] =
    "QSlider::groove:vertical{width:3px;border:1px solid #C0C0C0;background:#C0C0C0;border-radius:2px;"
    "padding-left:-1px;padding-right:-1px;}"
    "QSlider::handle:vertical{background:#ffffff;height:6px;width:18px;margin:0 -9px;}";
const char kSliderDisabled[] =
    "QSlider::groove:vertical{width:3px;border:1px solid #202020;background:#202020;border-radius:2px;"
    "padding-left:-1px;padding-right:-1px;}"
    "QSlider::handle:vertical{background:#202020;height:6px;width:18px;margin:0 -9px;}";

}  // namespace

BoardTools::BoardTools(std::function<SlatrixController*()> board, ClassroomPermissions& permissions, QObject* parent)
    : QObject(parent),
      board_(std::move(board)),
      permissions_(permissions)
{
    // The registration lets a BoardToolsLook travel through LookChanged on a queued connection.
    qRegisterMetaType<BoardToolsLook>();
}

// An activeId of -1 marks no tool active, so every icon gets its normal look.
QStringList BoardTools::ToolIcons(int activeId)
{
    QStringList icons;
    for (int id = 0; id < kDrawingTools; ++id)
        icons << ClassroomPermissions::ToolIcon(id, id == activeId ? ClassroomPermissions::ToolLook::Active
                                                                   : ClassroomPermissions::ToolLook::Normal);
    return icons;
}

void BoardTools::Click(int id)
{
    SlatrixController* board = board_();
    // Clicks are ignored without the drawing permission or without a board.
    if (!permissions_.DrawEnabled() || board == nullptr)
        return;
    if (id >= 0 && id < kDrawingTools) {
        board->SetToolType(kToolNumbers[id]);
        emit ToolChanged(id, ToolIcons(id));
    } else if (id == Color) {
        emit PaletteRequested();
    } else if (id == Undo) {
        board->Undo();
    } else if (id == Redo) {
        board->Redo();
    }
}

void BoardTools::SetThickness(int value)
{
    // The slider value is scaled by 30: value 4 gives thickness 120.
    if (SlatrixController* board = board_())
        board->SetBrushThin(static_cast<uint32_t>(value * 30));
}

void BoardTools::SetColor(int red, int green, int blue)
{
    SlatrixController* board = board_();
    if (board == nullptr)
        return;
    board->SetBrushColor(
        SlatrixColor{static_cast<uint8_t>(red), static_cast<uint8_t>(green), static_cast<uint8_t>(blue), 255});
    // The colour is remembered so Refresh can rebuild the colour button's style; the board always
    // gets opacity 255.
    brushColor_ = QColor(red, green, blue);
    emit ColorChanged(QStringLiteral("background-color: rgba(%1, %2, %3, 1)").arg(red).arg(green).arg(blue));
}

void BoardTools::SetDrawEnabled(bool allowed)
{
    permissions_.SetDrawEnabled(allowed);
    Refresh();
}

void BoardTools::ShowBoard()
{
    permissions_.ShowBoard();
    Refresh();
}

void BoardTools::ShowScreenShare()
{
    // The tools look disabled while the teacher's permission stays as it was.
    permissions_.ShowScreenShare();
    Refresh();
}

void BoardTools::SetCanUndo(bool canUndo)
{
    // The state is stored even when no icon is sent, so the next Refresh shows it. The icon goes
    // out only while a board exists and drawing is enabled on it.
    canUndo_ = canUndo;
    SlatrixController* board = board_();
    if (board != nullptr && board->IsDrawEnable())
        emit UndoIconChanged(permissions_.UndoIcon(canUndo));
}

void BoardTools::SetCanRedo(bool canRedo)
{
    canRedo_ = canRedo;
    SlatrixController* board = board_();
    if (board != nullptr && board->IsDrawEnable())
        emit RedoIconChanged(permissions_.RedoIcon(canRedo));
}

void BoardTools::Refresh()
{
    BoardToolsLook look;
    // Usability comes from ToolsEnabled, not DrawEnabled, so the look is disabled during screen
    // share even when drawing is permitted.
    look.usable = permissions_.ToolsEnabled();
    look.page = permissions_.ScreenShareShown() ? 1 : 0;
    look.undoIcon = permissions_.UndoIcon(canUndo_);
    look.redoIcon = permissions_.RedoIcon(canRedo_);
    look.largeMarkIcon = permissions_.SizeMarkIcon(true);
    look.smallMarkIcon = permissions_.SizeMarkIcon(false);
    SlatrixController* board = board_();
    // The board's drawing switch follows the tools' usability, so screen share also stops drawing
    // on the board.
    if (board != nullptr)
        board->SetDrawEnable(look.usable);
    if (look.usable) {
        // Without a board the drawing tools keep the icons they show.
        if (board != nullptr) {
            const SlatrixToolType tool = board->GetToolType();
            // When the board's tool is none of the five, active stays -1 and no drawing tool shows
            // as active.
            int active = -1;
            for (int id = 0; id < kDrawingTools; ++id) {
                if (kToolNumbers[id] == tool)
                    active = id;
            }
            look.toolIcons = ToolIcons(active);
        }
        look.sliderStyle = QString::fromLatin1(kSliderEnabled);
        look.colorStyle = QStringLiteral("background-color:rgba(%1, %2, %3, 1)")
                              .arg(brushColor_.red())
                              .arg(brushColor_.green())
                              .arg(brushColor_.blue());
    } else {
        // Disabled tools all get the disabled icon, and the colour style uses opacity 0.5 instead
        // of 1.
        for (int id = 0; id < kDrawingTools; ++id)
            look.toolIcons << ClassroomPermissions::ToolIcon(id, ClassroomPermissions::ToolLook::Disabled);
        look.sliderStyle = QString::fromLatin1(kSliderDisabled);
        look.colorStyle = QStringLiteral("background-color:rgba(%1, %2, %3, 0.5);")
                              .arg(brushColor_.red())
                              .arg(brushColor_.green())
                              .arg(brushColor_.blue());
    }
    emit LookChanged(look);
}
