#pragma once

// Reading the audio/video stand-in's frames back from a view (a native window it
// draws into from its own X connection, so read from the X server): each frame is
// filled with a mid-range colour of the stream and crossed by a moving bar.

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include "WaitLimit.h"

// The share of sampled pixels brighter than black and than a tile's blank #333333.
inline double avFrameShare(const QImage& image)
{
    if (image.isNull())
        return 0;
    int drawn = 0;
    int all = 0;
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3) {
            const QRgb pixel = image.pixel(x, y);
            ++all;
            if (qRed(pixel) + qGreen(pixel) + qBlue(pixel) > 180)
                ++drawn;
        }
    }
    return all != 0 ? double(drawn) / all : 0;
}

// Frames keep coming into view: one covers most of it and a later one differs
// from it (the bar has moved). A view that stopped keeps its last frame and never
// passes; timeoutMs is for a stalled machine only.
inline bool avViewDrawing(const QWidget& view, int timeoutMs = testsupport::kWaitLimitMs)
{
    QImage first;
    return QTest::qWaitFor(
        [&] {
            const QImage shot = QGuiApplication::primaryScreen()->grabWindow(view.winId()).toImage();
            if (avFrameShare(shot) < 0.5)
                return false;
            if (first.isNull()) {
                first = shot;
                return false;
            }
            return shot != first;
        },
        timeoutMs);
}
