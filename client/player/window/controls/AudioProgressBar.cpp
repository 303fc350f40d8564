/*
 * Paints a QProgressBar as a row of dots in place of its usual bar; only value and maximum are
 * read.
 */
#include "AudioProgressBar.h"

#include <QPainter>

namespace {
constexpr int kDots = 5;
constexpr int kDotSize = 5;
constexpr int kFirstDotX = 5;
constexpr int kDotStep = 10;
}  // namespace

AudioProgressBar::AudioProgressBar(QWidget* parent) : QProgressBar(parent)
{
}

int AudioProgressBar::LitDots() const
{
    const int step = maximum() / kDots;
    if (step <= 0)
        return 0;
    // With maximum 100 the step is 20, so 59 lights two dots; qBound keeps values below 0 or above
    // the maximum within 0-5.
    return qBound(0, value() / step, kDots);
}

void AudioProgressBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const int lit = LitDots();
    for (int i = 0; i < kDots; ++i) {
        painter.setBrush(i < lit ? QColor(29, 169, 162) : QColor(83, 81, 81));
        painter.drawEllipse(kFirstDotX + i * kDotStep, 0, kDotSize, kDotSize);
    }
}
