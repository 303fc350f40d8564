#include "ScreenPixels.h"

#include "EventWaits.h"
#include "WaitLimit.h"

#include <QCoreApplication>
#include <QDir>
#include <QMap>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <QtTest/qtestcase.h>

#include <algorithm>
#include <cstdlib>

namespace testsupport {

namespace {

// The colour of what a comparison leaves out, in both pictures and their difference.
const QColor kLeftOut(0, 0, 255);

// DifferingPixels' tolerance, as StalePixels counts.
constexpr int kTolerance = 24;

// How many widgets beneath the differing pixels a report names.
constexpr int kNamedWidgets = 12;

bool Differ(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) > tolerance || std::abs(qGreen(a) - qGreen(b)) > tolerance ||
           std::abs(qBlue(a) - qBlue(b)) > tolerance;
}

// "name (Class)" of a widget, its ancestors up to top after it.
QString WidgetPath(const QWidget* widget, const QWidget* top)
{
    QStringList path;
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        path << QStringLiteral("%1 (%2)").arg(w->objectName(), QLatin1String(w->metaObject()->className()));
        if (w == top)
            break;
    }
    return path.join(QStringLiteral(" < "));
}

// A file name part of any text: letters and digits stay, anything else is '_'.
QString FileNamePart(const QString& text)
{
    QString part;
    for (const QChar c : text)
        part += c.isLetterOrNumber() ? c : QChar('_');
    return part;
}

// Paints the places of the ticking widgets in the widget one colour in both
// pictures, and returns them (in the widget's coordinates).
QList<QRect> LeaveOut(const QWidget& widget, const QList<const QWidget*>& ticking, QImage* screen, QImage* drawn)
{
    QList<QRect> places;
    for (const QWidget* part : ticking) {
        if (!part || !part->isVisible() || !widget.isAncestorOf(part))
            continue;
        const QRect place = QRect(part->mapTo(&widget, QPoint(0, 0)), part->size()) & widget.rect();
        if (place.isEmpty())
            continue;
        places << place;
        for (QImage* image : {screen, drawn}) {
            QPainter painter(image);
            painter.fillRect(place, kLeftOut);
        }
    }
    return places;
}

// Saves the screen's picture of the widget, its window's and where they differ
// (red on a pale copy of the screen's) in $CLASSVUE_TEST_PICTURES or else
// screenshots/ in the current folder, and logs where the differing pixels are
// and the widgets under them: what a failed wait needs to tell a stale region
// from one that ticks.
void ReportDifference(const QWidget& widget, const QImage& screen, const QImage& drawn, const QList<QRect>& leftOut)
{
    const QString folder = qEnvironmentVariableIsEmpty("CLASSVUE_TEST_PICTURES")
                               ? QDir::currentPath() + QStringLiteral("/screenshots")
                               : qEnvironmentVariable("CLASSVUE_TEST_PICTURES");
    QDir().mkpath(folder);
    const QString base = QDir(folder).filePath(QStringLiteral("stale-%1-%2-%3")
                                                   .arg(FileNamePart(QString::fromUtf8(QTest::currentTestFunction())),
                                                        FileNamePart(QString::fromUtf8(QTest::currentDataTag())),
                                                        FileNamePart(widget.objectName())));
    QImage difference(screen.size(), QImage::Format_RGB32);
    QRect bounds;
    QMap<const QWidget*, QRect> underneath;
    if (screen.size() == drawn.size()) {
        for (int y = 0; y < screen.height(); ++y) {
            const QRgb* s = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
            const QRgb* d = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
            QRgb* to = reinterpret_cast<QRgb*>(difference.scanLine(y));
            for (int x = 0; x < screen.width(); ++x) {
                const int grey = 191 + qGray(s[x]) / 4;
                to[x] = s[x] == kLeftOut.rgb() && d[x] == kLeftOut.rgb() ? kLeftOut.rgb() : qRgb(grey, grey, grey);
                if (!Differ(s[x], d[x], kTolerance))
                    continue;
                to[x] = qRgb(255, 0, 0);
                bounds |= QRect(x, y, 1, 1);
                const QWidget* child = widget.childAt(x, y);
                underneath[child ? child : &widget] |= QRect(x, y, 1, 1);
            }
        }
    } else {
        difference.fill(Qt::red);
    }
    const bool saved = screen.save(base + QStringLiteral("-screen.png")) &&
                       drawn.save(base + QStringLiteral("-window.png")) &&
                       difference.save(base + QStringLiteral("-difference.png"));
    qWarning("%s: the screen shows what its window drew not in %d pixels: screen %dx%d, window %dx%d, differing in "
             "%d,%d %dx%d (on screen at %d,%d); %s %s-{screen,window,difference}.png",
             qPrintable(WidgetPath(&widget, &widget)), DifferingPixels(screen, drawn), screen.width(), screen.height(),
             drawn.width(), drawn.height(), bounds.x(), bounds.y(), bounds.width(), bounds.height(),
             widget.mapToGlobal(bounds.topLeft()).x(), widget.mapToGlobal(bounds.topLeft()).y(),
             saved ? "pictures" : "could not save", qPrintable(base));
    for (const QRect& r : leftOut)
        qWarning("  left out (it ticks): %d,%d %dx%d", r.x(), r.y(), r.width(), r.height());
    if (!bounds.isEmpty()) {
        const QWidget* atBounds = widget.childAt(bounds.center());
        qWarning("  under the middle of that box: %s", qPrintable(WidgetPath(atBounds ? atBounds : &widget, &widget)));
    }
    int named = 0;
    for (auto it = underneath.cbegin(); it != underneath.cend() && named < kNamedWidgets; ++it, ++named) {
        const QRect& r = it.value();
        qWarning("  under %d,%d %dx%d of them: %s", r.x(), r.y(), r.width(), r.height(),
                 qPrintable(WidgetPath(it.key(), &widget)));
    }
}

}  // namespace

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
            if (Differ(l[x], r[x], tolerance))
                ++differing;
    }
    return differing;
}

int StalePixels(const QWidget& widget)
{
    return DifferingPixels(ScreenImage(widget), DrawnImage(widget));
}

int WaitForScreenToShow(const QWidget& widget, const QList<const QWidget*>& ticking)
{
    QImage screen;
    QImage drawn;
    QList<QRect> leftOut;
    int stale = 0;
    WaitUntil(
        [&] {
            screen = ScreenImage(widget);
            drawn = DrawnImage(widget);
            leftOut = LeaveOut(widget, ticking, &screen, &drawn);
            stale = DifferingPixels(screen, drawn);
            return stale == 0;
        },
        kWaitLimitMs);
    if (stale != 0)
        ReportDifference(widget, screen, drawn, leftOut);
    return stale;
}

}  // namespace testsupport
