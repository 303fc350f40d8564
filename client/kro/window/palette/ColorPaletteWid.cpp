/*
 * Shows the brush colours as a frameless popup row of nine flat buttons and passes a clicked
 * colour to one target object. BuildForm makes one button per kButtons entry, named after it and
 * painted by a generated style rule, then connects the on_<name>_clicked slots by name. Each slot
 * hands its fixed red, green and blue to SendColor, which calls the target's ColorUpdate slot by
 * name. The target is held through a QPointer, so once it is destroyed a click does nothing.
 */
#include "ColorPaletteWid.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <glog/logging.h>

namespace {

// Each name must match an on_<name>_clicked slot for connectSlotsByName to wire the button, and it
// is also the selector of the button's background rule.
struct PaletteButton {
    const char* name;
    const char* background;
};

// In the order shown, left to right.
const PaletteButton kButtons[] = {
    {"blackBtn", "#000000"},  {"whiteBtn", "white"},    {"redBtn", "#E90A0A"},
    {"blueBtn", "#0F8EF3"},   {"greenBtn", "#29BB47"},  {"yellowBtn", "#FFDB18"},
    {"orangeBtn", "#FD7A18"}, {"purpleBtn", "#F238ED"}, {"grayBtn", "#C9C9C9"},
};

}  // namespace

ColorPaletteWid::ColorPaletteWid(QObject* target, QWidget* parent) : QWidget(parent), target_(target)
{
    BuildForm();
    // As a popup it closes when the user clicks outside it, and WA_DeleteOnClose makes that close
    // delete it.
    setWindowFlags(windowFlags() | Qt::Popup | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
}

void ColorPaletteWid::BuildForm()
{
    setObjectName(QStringLiteral("ColorPaletteWid"));
    resize(300, 35);
    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* backWid = new QWidget(this);
    backWid->setObjectName(QStringLiteral("backWid"));
    backWid->setMinimumSize(300, 35);
    backWid->setAttribute(Qt::WA_StyledBackground, true);
    QString style = QStringLiteral("#backWid{background:#ffffff;}"
                                   "QPushButton{border:1px solid #cccccc;}");
    auto* row = new QHBoxLayout(backWid);
    row->setSpacing(8);
    row->setContentsMargins(10, 0, 10, 0);
    for (const PaletteButton& spec : kButtons) {
        auto* button = new QPushButton(backWid);
        button->setObjectName(QString::fromLatin1(spec.name));
        button->setFlat(true);
        button->setMinimumSize(24, 20);
        row->addWidget(button);
        style += QStringLiteral("#%1{background:%2;}").arg(QLatin1String(spec.name), QLatin1String(spec.background));
    }
    backWid->setStyleSheet(style);
    outer->addWidget(backWid);
    // This runs after every button exists, because it only connects children that are present when
    // it is called.
    QMetaObject::connectSlotsByName(this);
}

void ColorPaletteWid::SendColor(int red, int green, int blue)
{
    if (!target_)
        return;
    // With an automatic connection the slot runs at once when the target lives in this thread and
    // is queued otherwise; invokeMethod returns false when no slot of that name and signature
    // exists.
    if (!QMetaObject::invokeMethod(target_.data(), "ColorUpdate", Qt::AutoConnection, Q_ARG(int, red),
                                   Q_ARG(int, green), Q_ARG(int, blue)))
        LOG(WARNING) << "ColorPaletteWid: the target has no slot ColorUpdate(int,int,int)";
}

void ColorPaletteWid::on_blackBtn_clicked()
{
    SendColor(0, 0, 0);
}
void ColorPaletteWid::on_whiteBtn_clicked()
{
    SendColor(255, 255, 255);
}
void ColorPaletteWid::on_redBtn_clicked()
{
    SendColor(233, 10, 10);
}
void ColorPaletteWid::on_blueBtn_clicked()
{
    SendColor(15, 142, 243);
}
void ColorPaletteWid::on_greenBtn_clicked()
{
    SendColor(41, 187, 71);
}
void ColorPaletteWid::on_yellowBtn_clicked()
{
    SendColor(255, 219, 24);
}
void ColorPaletteWid::on_orangeBtn_clicked()
{
    SendColor(253, 122, 24);
}
void ColorPaletteWid::on_purpleBtn_clicked()
{
    SendColor(242, 56, 237);
}
void ColorPaletteWid::on_grayBtn_clicked()
{
    SendColor(201, 201, 201);
}
