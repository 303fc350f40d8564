#include "ScreenPixels.h"

#include "EventWaits.h"
#include "WaitLimit.h"

#include <QCoreApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace testsupport {

void FlushPaints()
{
    QCoreApplication::processEvents();
    // Then what that posted: layouts, the paints they ask for and the paints those
    // ask for, with no timer firing in between (a ticking widget would repaint
    // between the look at the screen and the window's own picture).
    for (int round = 0; round < 3; ++round)
        QCoreApplication::sendPostedEvents();
}

QImage ScreenImage(const QWidget& widget)
{
    FlushPaints();
    const QPoint topLeft = widget.mapToGlobal(QPoint(0, 0));
    QScreen* screen = widget.screen();
    const QPoint onScreen = topLeft - screen->geometry().topLeft();
    return screen->grabWindow(0, onScreen.x(), onScreen.y(), widget.width(), widget.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

QImage DrawnImage(const QWidget& widget)
{
    QWidget* window = widget.window();
    const QRect rect(widget.mapTo(window, QPoint(0, 0)), widget.size());
    QImage image = window->grab(rect).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // A window without a compositor shows its premultiplied colours as they are.
    QImage shown(image.size(), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* from = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        QRgb* to = reinterpret_cast<QRgb*>(shown.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            to[x] = qRgb(qRed(from[x]), qGreen(from[x]), qBlue(from[x]));
    }
    return shown;
}

int DifferingPixels(const QImage& a, const QImage& b, int tolerance)
{
    if (a.size() != b.size())
        return std::max(a.width() * a.height(), b.width() * b.height());
    const QImage left = a.convertToFormat(QImage::Format_RGB32);
    const QImage right = b.convertToFormat(QImage::Format_RGB32);
    int differing = 0;
    for (int y = 0; y < left.height(); ++y) {
        const QRgb* l = reinterpret_cast<const QRgb*>(left.constScanLine(y));
        const QRgb* r = reinterpret_cast<const QRgb*>(right.constScanLine(y));
        for (int x = 0; x < left.width(); ++x)
            if (std::abs(qRed(l[x]) - qRed(r[x])) > tolerance || std::abs(qGreen(l[x]) - qGreen(r[x])) > tolerance ||
                std::abs(qBlue(l[x]) - qBlue(r[x])) > tolerance)
                ++differing;
    }
    return differing;
}

int StalePixels(const QWidget& widget)
{
    return DifferingPixels(ScreenImage(widget), DrawnImage(widget));
}

int WaitForScreenToShow(const QWidget& widget)
{
    int stale = 0;
    WaitUntil([&] { return (stale = StalePixels(widget)) == 0; }, kWaitLimitMs);
    return stale;
}

}  // namespace testsupport
