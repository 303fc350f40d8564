/*
 * Builds the volume popup and re-emits its two controls as the class's own signals: slider moves
 * become ValueChange and settings-button clicks become EmitConfigClicked. As a Qt::Popup it closes
 * on a click outside it, and every hide, whatever its cause, is reported as HideSignal.
 */
#include "AudioControl.h"

#include "SliderAbsoluteSetStyle.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QIcon>
#include <QPushButton>
#include <QSlider>

namespace {

// #AudioControl only matches because BuildForm sets that object name.
const char kStyleSheet[] =
    "#AudioControl{background-color:white;border-radius:2px;}"
    "QPushButton{border:none;background:transparent;}"
    "QSlider::groove:horizontal{height:2px;background:#C0C0C0;border:1px solid #4A708B;}"
    "QSlider::sub-page:horizontal{background:rgba(243,151,0,1);}"
    "QSlider::add-page:horizontal{background:#CCCCCC;}"
    "QSlider::handle:horizontal{width:11px;margin:-5px 0;border-radius:5px;background:rgba(243,151,0,1);}"
    "QSlider::handle:horizontal:hover{background:rgba(243,200,0,1);}";

}  // namespace

AudioControl::AudioControl(QWidget* parent) : QWidget(parent)
{
    setWindowFlags(windowFlags() | Qt::Popup);
    BuildForm();
    connect(volumeControl_, &QSlider::valueChanged, this, &AudioControl::ValueChange);
    connect(settingBtn_, &QPushButton::clicked, this, &AudioControl::EmitConfigClicked);
}

void AudioControl::BuildForm()
{
    setObjectName(QStringLiteral("AudioControl"));
    resize(174, 25);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QString::fromUtf8(kStyleSheet));

    auto* row = new QHBoxLayout(this);
    row->setSpacing(6);
    row->setContentsMargins(6, 0, 6, 0);
    volumeControl_ = new QSlider(Qt::Horizontal, this);
    volumeControl_->setObjectName(QStringLiteral("volumeControl"));
    volumeControl_->setMinimumSize(136, 25);
    volumeControl_->setRange(0, 100);
    // setStyle does not take ownership of the style, so it is parented to the slider and deleted
    // with it.
    auto* style = new SliderAbsoluteSetStyle(volumeControl_->style());
    style->setParent(volumeControl_);
    volumeControl_->setStyle(style);
    row->addWidget(volumeControl_);
    settingBtn_ = new QPushButton(this);
    settingBtn_->setObjectName(QStringLiteral("settingBtn"));
    settingBtn_->setIcon(QIcon(QStringLiteral(":/LiveMainWindow/Resources/in_class/audio_setting.png")));
    row->addWidget(settingBtn_);
}

void AudioControl::SetValue(const int& value)
{
    // QSlider clamps to 0-100 and emits valueChanged only on a change, so 150 shows as 100 and
    // emits ValueChange only if the slider was not already at 100.
    volumeControl_->setValue(value);
}

void AudioControl::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    emit HideSignal();
}
