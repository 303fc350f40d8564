/*
 * Builds a white one-row hint in code: a red label and a close button inside a styled back widget.
 * connectSlotsByName wires the button, through its object name "closeBtn", to on_closeBtn_clicked,
 * which closes the widget. WA_DeleteOnClose then deletes it, so holders must keep it in a
 * QPointer. showEvent records that the hint has been shown.
 */
#include "TinyclassAudioHint.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

namespace {

const char kStyleSheet[] = "#TinyclassAudioHint,#backWid{background-color:white;}"
                           "QPushButton{border:none;background:transparent;}"
                           "QLabel{font-size:12px;font-family:\"Microsoft Yahei\";color:rgba(223,51,51,1);}";

}  // namespace

TinyclassAudioHint::TinyclassAudioHint(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    BuildForm();
    // This must follow BuildForm, because connectSlotsByName only finds children that already
    // exist and whose object name matches the slot name.
    QMetaObject::connectSlotsByName(this);
}

void TinyclassAudioHint::BuildForm()
{
    setObjectName(QStringLiteral("TinyclassAudioHint"));
    resize(580, 42);
    // WA_StyledBackground makes a plain QWidget paint the stylesheet's background colour.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QString::fromUtf8(kStyleSheet));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* backWid = new QWidget(this);
    backWid->setObjectName(QStringLiteral("backWid"));
    backWid->setAttribute(Qt::WA_StyledBackground);
    outer->addWidget(backWid);
    auto* row = new QHBoxLayout(backWid);
    row->setSpacing(22);
    row->setContentsMargins(6, 6, 6, 6);
    auto* label = new QLabel(
        QStringLiteral("如遇到麦克风声音异常，或调整音量无效，可在系统设置>>声音控制面板>>录制来更换默认设备"),
        backWid);
    label->setObjectName(QStringLiteral("label"));
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(label);
    auto* closeBtn = new QPushButton(backWid);
    closeBtn->setObjectName(QStringLiteral("closeBtn"));
    closeBtn->setIcon(QIcon(QStringLiteral(":/tinyclass/Resources/tinyclass/audio_hint.png")));
    row->addWidget(closeBtn);
}

void TinyclassAudioHint::showEvent(QShowEvent* event)
{
    // The flag is never reset, so it stays true after any later hide.
    shown_ = true;
    QWidget::showEvent(event);
}

void TinyclassAudioHint::on_closeBtn_clicked()
{
    // Closing deletes the widget, and holders see their QPointer become null.
    close();
}
