#pragma once

// Pictures from outside (photos of the student, the teacher and classmates, course
// covers, homework pictures, QR codes) decoded with a bound: a small file can claim
// a picture of billions of pixels, and decoding it whole first would take gigabytes
// and seconds of the GUI thread.

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <cstdint>

// The most pixels a picture from outside may claim in its header; far above any
// photo or cover (a 12-megapixel camera picture is a quarter of it).
constexpr std::int64_t kMaxPicturePixels = 50 * 1000 * 1000;

// Decodes bytes into an image of the size shown: scaled to `shown` by the decoder
// itself (mode as in QSize::scaled; never enlarged), or at its own size when shown
// is empty. A picture whose header claims more than kMaxPicturePixels is refused
// before anything is decoded; a refused picture or bytes that are no picture give a
// null image, with a log line for the refusal. Any thread.
QImage DecodeOutsidePicture(const QByteArray& bytes, const QSize& shown = QSize(),
                            Qt::AspectRatioMode mode = Qt::KeepAspectRatio);
