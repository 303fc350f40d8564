/*
 * Mirrors BoardTools' signals onto the form's tool widgets. The constructor groups the eight
 * buttons and subscribes to the look, tool, undo, redo, colour and palette signals, and each
 * handler only sets icons, styles, enabled state or the stacked page. The palette is created on
 * its first request and held in a QPointer, which reads null once the palette is destroyed.
 * ClosePalette and the destructor delete it.
 */
#include "BoardToolColumn.h"

#include "ColorPaletteWid.h"
#include "KroPictures.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>

#include <array>

BoardToolColumn::BoardToolColumn(BoardTools& tools, QWidget& window, const KroWindowForm& form, QObject* parent)
    : QObject(parent),
      window_(window),
      form_(form)
{
    const std::array<QPushButton*, 8> buttons = {form.penBtn,  form.eraseBtn, form.circularBtn, form.rectBtn,
                                                 form.lineBtn, form.colorBtn, form.undoBtn,     form.redoBtn};
    for (int id = 0; id < static_cast<int>(buttons.size()); ++id)
        buttons_.addButton(buttons[id], id);
    connect(&tools, &BoardTools::LookChanged, this, &BoardToolColumn::ShowLook);
    connect(&tools, &BoardTools::ToolChanged, this, [this](int, const QStringList& icons) { ShowToolIcons(icons); });
    connect(&tools, &BoardTools::UndoIconChanged, this,
            [this](const QString& icon) { form_.undoBtn->setIcon(KroIcon(icon)); });
    connect(&tools, &BoardTools::RedoIconChanged, this,
            [this](const QString& icon) { form_.redoBtn->setIcon(KroIcon(icon)); });
    connect(&tools, &BoardTools::ColorChanged, this, [this](const QString& style) {
        // Choosing a colour also hides the palette when one exists.
        if (palette_)
            palette_->hide();
        form_.colorBtn->setStyleSheet(style);
    });
    connect(&tools, &BoardTools::PaletteRequested, this, &BoardToolColumn::ShowPalette);
}

BoardToolColumn::~BoardToolColumn()
{
    ClosePalette();
}

void BoardToolColumn::ClosePalette()
{
    // Deleting through the QPointer does nothing when there is no palette or it was already
    // destroyed.
    delete palette_.data();
}

void BoardToolColumn::ToggleColumn()
{
    const bool show = !form_.paintWid->isVisible();
    form_.paintWid->setVisible(show);
    form_.paintBtn->setIcon(KroIcon(show ? QStringLiteral("active_paint.png") : QStringLiteral("paint.png")));
}

void BoardToolColumn::ShowToolIcons(const QStringList& icons)
{
    // Only ids 0 to icons.size()-1 are touched, so an empty list leaves every icon as it was.
    for (int id = 0; id < icons.size(); ++id)
        buttons_.button(id)->setIcon(KroIcon(icons.at(id)));
}

void BoardToolColumn::ShowLook(const BoardToolsLook& look)
{
    for (QAbstractButton* button : buttons_.buttons())
        button->setEnabled(look.usable);
    form_.penWidthSlider->setEnabled(look.usable);
    form_.stackedWidget->setCurrentIndex(look.page);
    ShowToolIcons(look.toolIcons);
    form_.undoBtn->setIcon(KroIcon(look.undoIcon));
    form_.redoBtn->setIcon(KroIcon(look.redoIcon));
    form_.maxPointLab->setPixmap(KroPixmap(look.largeMarkIcon));
    form_.minPointLab->setPixmap(KroPixmap(look.smallMarkIcon));
    form_.penWidthSlider->setStyleSheet(look.sliderStyle);
    form_.colorBtn->setStyleSheet(look.colorStyle);
}

void BoardToolColumn::ShowPalette()
{
    // A palette that still exists is reused. With main width 1000, column width 60 and a palette
    // of 200 by 300, the offset below is 735 right and 290 down of the mapped button.
    if (!palette_)
        palette_ = new ColorPaletteWid(&window_, nullptr);
    // The button's position through the window's own mapping, then to the left
    // of the tool column.
    palette_->move(
        window_.mapToParent(form_.colorBtn->pos()) +
        QPoint(form_.mainWid->width() - form_.paintWid->width() - palette_->width() - 5, palette_->height() - 10));
    palette_->show();
}
