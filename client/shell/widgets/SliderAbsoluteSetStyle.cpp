#include "SliderAbsoluteSetStyle.h"

// QProxyStyle owns its base style and deletes it with itself; handing it a style
// that belongs to someone else (the application's style, a widget's style) would
// delete that style under its owner. The proxy therefore creates its own base
// style by the given style's factory key; an unknown key gives the default style.
SliderAbsoluteSetStyle::SliderAbsoluteSetStyle(const QStyle* baseStyle)
    : QProxyStyle(baseStyle ? baseStyle->objectName() : QString())
{
}

int SliderAbsoluteSetStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                      QStyleHintReturn* returnData) const
{
    if (hint == QStyle::SH_Slider_AbsoluteSetButtons)
        return Qt::LeftButton | Qt::MiddleButton;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}
