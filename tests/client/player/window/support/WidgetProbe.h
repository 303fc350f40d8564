#pragma once

// Small readers of what a widget shows, shared by the player widget tests.

#include <QAbstractButton>
#include <QColor>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QWidget>

namespace probe {

// What a person sees: the widget over its background.
inline QImage Grab(QWidget* widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Only what the widget paints itself (and its children), on transparency.
inline QImage Paint(QWidget* widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.convertToFormat(QImage::Format_ARGB32);
}

inline bool Near(QRgb pixel, const QColor& colour, int tolerance = 8)
{
    return qAbs(qRed(pixel) - colour.red()) <= tolerance && qAbs(qGreen(pixel) - colour.green()) <= tolerance &&
           qAbs(qBlue(pixel) - colour.blue()) <= tolerance && qAlpha(pixel) >= 200;
}

// Whether any pixel of rect (all of the image when empty) is near colour.
inline bool HasColour(const QImage& image, const QColor& colour, QRect rect = QRect(), int tolerance = 12)
{
    if (rect.isNull())
        rect = image.rect();
    rect &= image.rect();
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (Near(image.pixel(x, y), colour, tolerance))
                return true;
    return false;
}

// Whether the button's icon shows the picture of the resource file.
inline bool IconIs(const QAbstractButton* button, const QString& file)
{
    // Compared premultiplied, the form a pixmap keeps.
    const QImage expected = QImage(file).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (expected.isNull())
        return false;
    const QImage shown =
        button->icon().pixmap(expected.size()).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return shown == expected;
}

inline QString Slice(const char* file)
{
    return QStringLiteral(":/Classvue/Resources/slices/") + QLatin1String(file);
}

// Saves a screenshot for a person to look at, in "screenshots" under the test's
// working folder.
inline void SaveShot(QWidget* widget, const QString& name)
{
    QDir().mkpath(QStringLiteral("screenshots"));
    widget->grab().save(QStringLiteral("screenshots/%1.png").arg(name));
}

}  // namespace probe
