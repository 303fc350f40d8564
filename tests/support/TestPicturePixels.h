#pragma once

// Reading the stand-in's generated test picture back from a screenshot of a video
// surface (grabbed from the X server, since the player draws into an X child window).

#include <QColor>
#include <QImage>
#include <QScreen>
#include <QWidget>

// The share of pixels with a strong colour: the test picture's bars, never black.
inline double colourfulShare(const QImage& image)
{
    if (image.isNull())
        return 0;
    int colourful = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            const QColor c = image.pixelColor(x, y);
            if (c.hsvSaturation() > 120 && c.value() > 120)
                ++colourful;
        }
    return colourful / (double((image.height() + 1) / 2) * ((image.width() + 1) / 2));
}

// The window's picture as the X server shows it now.
inline QImage windowShot(const QWidget& window)
{
    return window.screen()->grabWindow(window.winId()).toImage();
}

// A video frame of the test picture is drawn in the window: most of it carries a
// strong colour.
inline bool testPictureShown(const QWidget& window)
{
    return colourfulShare(windowShot(window)) > 0.3;
}
