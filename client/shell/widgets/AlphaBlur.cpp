/*
 * Blurs an image's alpha by copying it into an int buffer, running three horizontal and vertical
 * box-filter passes over that buffer, and writing it back as black pixels that carry the blurred
 * alpha. BoxPass works on one row or column at a time, located by a start index and a stride. It
 * copies the samples into a reused line buffer first, so the sliding sum reads unblurred values
 * while results are written in place.
 */
#include "AlphaBlur.h"

#include <cmath>
#include <vector>

namespace {

// One box pass over `count` samples spaced `stride` apart, radius `r`.
void BoxPass(std::vector<int>& data, int start, int count, int stride, int r, std::vector<int>& line)
{
    line.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        line[static_cast<size_t>(i)] = data[static_cast<size_t>(start + i * stride)];
    const int window = 2 * r + 1;
    int sum = 0;
    // The window starts centred on sample 0, so its left half lies outside the image and counts as
    // zero.
    for (int i = 0; i <= r && i < count; ++i)
        sum += line[static_cast<size_t>(i)];
    for (int i = 0; i < count; ++i) {
        // A rounded average over the full window width: for r = 1 and samples 0, 255, 0, every
        // output is (255 + 1) / 3 = 85.
        data[static_cast<size_t>(start + i * stride)] = (sum + window / 2) / window;
        const int enter = i + r + 1;
        const int leave = i - r;
        if (enter < count)
            sum += line[static_cast<size_t>(enter)];
        if (leave >= 0)
            sum -= line[static_cast<size_t>(leave)];
    }
}

}  // namespace

void BlurAlphaChannel(QImage& image, double radius)
{
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width();
    const int h = image.height();
    if (w == 0 || h == 0)
        return;

    std::vector<int> alpha(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            alpha[static_cast<size_t>(y) * w + x] = qAlpha(row[x]);
    }

    // Three box passes of radius r reach 3r pixels, so r is a third of the radius.
    const int r = radius >= 1.0 ? std::max(1, static_cast<int>(std::lround(radius / 3.0))) : 0;
    if (r > 0) {
        std::vector<int> line;
        for (int pass = 0; pass < 3; ++pass) {
            for (int y = 0; y < h; ++y)
                BoxPass(alpha, y * w, w, 1, r, line);
            for (int x = 0; x < w; ++x)
                BoxPass(alpha, x, h, w, r, line);
        }
    }

    for (int y = 0; y < h; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = qRgba(0, 0, 0, alpha[static_cast<size_t>(y) * w + x]);
    }
}
