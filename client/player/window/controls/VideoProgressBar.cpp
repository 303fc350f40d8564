#include "VideoProgressBar.h"

#include "SliderAbsoluteSetStyle.h"

#include <QHBoxLayout>
#include <QSlider>

namespace {

// The handle is 0 px wide (invisible) at rest and 20 px under the mouse; the rest
// of the look is the same in both.
QString StyleSheet(int handleWidth)
{
    return QStringLiteral(
               "QSlider::groove:horizontal{height:2px;background:#ffffff;border:1px solid #4A708B;"
               "border-radius:1px;}"
               "QSlider::sub-page:horizontal{background:rgba(243,151,0,1);border-radius:5px;}"
               "QSlider::add-page:horizontal{background:#ffffff;border-radius:2px;}"
               "QSlider::handle:horizontal{background:rgba(243,151,0,1);width:%1px;margin:-5px 0;"
               "border-radius:5px;}"
               "QSlider::handle:horizontal:hover{background:rgba(243,200,0,1);}"
               "QSlider::sub-page:horizontal:disabled{background:#00009C;}"
               "QSlider::add-page:horizontal:disabled{background:#eee;}"
               "QSlider::handle:horizontal:disabled{background:#eee;border:1px solid #aaa;border-radius:4px;}")
        .arg(handleWidth);
}

constexpr int kRestHandle = 0;
constexpr int kHoverHandle = 20;

}  // namespace

VideoProgressBar::VideoProgressBar(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    slider_ = new QSlider(Qt::Horizontal, this);
    auto* style = new SliderAbsoluteSetStyle(slider_->style());
    style->setParent(slider_);
    slider_->setStyle(style);
    row->addWidget(slider_);
    ApplyStyle(kRestHandle);

    connect(slider_, &QSlider::sliderPressed, this, [this] { emit BarValueChange(slider_->value()); });
    // sliderMoved comes before the slider takes the new position as its value;
    // reporting value() there would seek one step behind where the drag is.
    connect(slider_, &QSlider::sliderMoved, this, &VideoProgressBar::BarValueChange);
}

void VideoProgressBar::SetValue(int value)
{
    slider_->setValue(value);
}

void VideoProgressBar::SetRange(int minimum, int maximum)
{
    slider_->setRange(minimum, maximum);
}

void VideoProgressBar::ApplyStyle(int handleWidth)
{
    slider_->setStyleSheet(StyleSheet(handleWidth));
}

void VideoProgressBar::enterEvent(QEvent* event)
{
    ApplyStyle(kHoverHandle);
    QWidget::enterEvent(event);
}

void VideoProgressBar::leaveEvent(QEvent* event)
{
    ApplyStyle(kRestHandle);
    QWidget::leaveEvent(event);
}
