#pragma once

#include <QProxyStyle>

// A proxy style that makes a slider jump straight to the clicked position with the
// left or the middle mouse button; every other answer comes from the base style.
// The holder passes the slider's current style and sets the proxy on the slider,
// parented to it so that it lives exactly as long:
//     auto* style = new SliderAbsoluteSetStyle(slider->style());
//     style->setParent(slider);
//     slider->setStyle(style);
// The passed style is not taken over (it usually is the application's own style):
// the proxy runs over its own instance of the same style kind. Used by the
// player's progress bar and volume popup and by the classroom window.
// GUI thread only.
class SliderAbsoluteSetStyle : public QProxyStyle {
    Q_OBJECT
public:
    explicit SliderAbsoluteSetStyle(const QStyle* baseStyle = nullptr);

    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};
