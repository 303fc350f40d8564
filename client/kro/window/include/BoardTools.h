#pragma once

// The board's drawing tools without widgets: the tool in use, the brush colour and
// thickness, undo and redo availability and the teacher's drawing permission, with
// the look the tool column must show. The window shows what the signals say; the
// icon names come from ClassroomPermissions.
//
// Use (GUI thread only). The board is asked for each time through the getter (it
// may be null before the join and after the quit) and never kept; permissions must
// outlive the tools. A tool id is the tool group's id: 0-4 the drawing tools (pen,
// eraser, ellipse, rectangle, line), 5 the colour, 6 undo, 7 redo.

#include "ClassroomPermissions.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class SlatrixController;

// Everything the tool column shows.
struct BoardToolsLook {
    bool usable = false;    // buttons and thickness slider enabled
    int page = 0;           // 0 the board, 1 the teacher's screen share
    QStringList toolIcons;  // ids 0-4
    QString undoIcon;
    QString redoIcon;
    QString largeMarkIcon;  // beside the thickness slider
    QString smallMarkIcon;
    QString sliderStyle;
    QString colorStyle;  // the colour button's style sheet
};

class BoardTools : public QObject {
    Q_OBJECT

public:
    enum ToolId { Pen = 0, Eraser = 1, Ellipse = 2, Rectangle = 3, Line = 4, Color = 5, Undo = 6, Redo = 7 };
    static constexpr int kDrawingTools = 5;

    BoardTools(std::function<SlatrixController*()> board, ClassroomPermissions& permissions, QObject* parent = nullptr);

    // A press of a tool button; nothing without the drawing permission or a board.
    void Click(int id);
    // The thickness slider's value; the board's brush is 30 times as thin.
    void SetThickness(int value);
    // A colour from the palette: the board's brush and the colour button.
    void SetColor(int red, int green, int blue);
    // The teacher's drawing permission.
    void SetDrawEnabled(bool allowed);
    // Which page is in front; the tools look disabled over the screen share.
    void ShowBoard();
    void ShowScreenShare();
    // The board's undo and redo availability.
    void SetCanUndo(bool canUndo);
    void SetCanRedo(bool canRedo);
    // Tells the board whether it may be drawn on and emits the whole look.
    void Refresh();

signals:
    void LookChanged(const BoardToolsLook& look);
    // A drawing tool was chosen: the icons of ids 0-4.
    void ToolChanged(int id, const QStringList& toolIcons);
    void UndoIconChanged(const QString& icon);
    void RedoIconChanged(const QString& icon);
    // A colour was chosen: the colour button's style sheet.
    void ColorChanged(const QString& colorStyle);
    // The colour button was pressed: the window shows the palette.
    void PaletteRequested();

private:
    static QStringList ToolIcons(int activeId);

    std::function<SlatrixController*()> board_;
    ClassroomPermissions& permissions_;
    QColor brushColor_{15, 142, 243};
    bool canUndo_ = false;
    bool canRedo_ = false;
};

Q_DECLARE_METATYPE(BoardToolsLook)
