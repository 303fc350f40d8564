#pragma once

// The board's tool column in the classroom window's form: it shows what
// BoardTools says (which buttons are usable, their icons, the thickness slider,
// the colour button and the page in front), opens the colour palette beside the
// colour button, and is shown or hidden by the paint button. The tool buttons
// form one group whose ids are BoardTools::ToolId; the window routes its clicks.
//
// Use (GUI thread only). The tools, the window and the form's widgets must
// outlive the column. The palette is a window of its own that calls the window's
// slot ColorUpdate by name.

#include "BoardTools.h"
#include "KroWindowForm.h"

#include <QButtonGroup>
#include <QObject>
#include <QPointer>

class ColorPaletteWid;
class QWidget;

class BoardToolColumn : public QObject {
    Q_OBJECT

public:
    BoardToolColumn(BoardTools& tools, QWidget& window, const KroWindowForm& form, QObject* parent = nullptr);
    ~BoardToolColumn() override;

    QButtonGroup& Buttons() { return buttons_; }
    // The paint button: the column shows or hides.
    void ToggleColumn();
    void ClosePalette();

private:
    void ShowLook(const BoardToolsLook& look);
    void ShowToolIcons(const QStringList& icons);
    void ShowPalette();

    QWidget& window_;
    const KroWindowForm& form_;
    QButtonGroup buttons_;
    QPointer<ColorPaletteWid> palette_;
};
