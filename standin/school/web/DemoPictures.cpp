/*
 * Draws deterministic placeholder pictures from seed text and returns them as PNG bytes. Each
 * drawing hashes the UTF-8 seed with SHA-256 into 32 bytes. It then takes hues, positions and
 * sizes from fixed byte offsets of that hash, paints with QPainter, and encodes through png().
 */
#include "web/DemoPictures.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace school {

namespace {

QByteArray seedBytes(const QString& seed)
{
    return QCryptographicHash::hash(seed.toUtf8(), QCryptographicHash::Sha256);
}

QColor seedColor(const QByteArray& bytes, int offset, int saturation, int value)
{
    // Maps a byte 0–255 onto hues 0–358, e.g. 128 × 360 / 256 = 180.
    const int hue = (static_cast<unsigned char>(bytes.at(offset)) * 360) / 256;
    return QColor::fromHsv(hue, saturation, value);
}

QByteArray png(const QImage& image)
{
    QByteArray out;
    // The buffer writes straight into out, so out holds the encoded PNG once save returns.
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

}  // namespace

QByteArray DemoPictures::HeadPicture(const QString& seed)
{
    const QByteArray bytes = seedBytes(seed);
    QImage image(120, 120, QImage::Format_ARGB32);
    // The background uses hash byte 0 and the figure uses byte 1, so different seeds usually
    // differ in both colours.
    image.fill(seedColor(bytes, 0, 90, 235));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(seedColor(bytes, 1, 160, 150));
    p.drawEllipse(QPointF(60, 46), 24, 24);  // head
    p.drawEllipse(QRectF(20, 78, 80, 80));   // shoulders
    return png(image);
}

QByteArray DemoPictures::CoverPicture(const QString& seed)
{
    const QByteArray bytes = seedBytes(seed);
    QImage image(520, 292, QImage::Format_ARGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 520, 292);
    gradient.setColorAt(0, seedColor(bytes, 0, 120, 240));
    gradient.setColorAt(1, seedColor(bytes, 1, 200, 170));
    // The image is not filled first; the gradient covers the whole rectangle.
    p.fillRect(image.rect(), gradient);
    p.setPen(Qt::NoPen);
    // Each of the six circles takes its colour from bytes 2–7, x from bytes 10–15 (0–510), y from
    // bytes 16–21 (0–255), and radius from bytes 22–27 (20–79). All offsets stay inside the 32
    // hash bytes.
    for (int i = 0; i < 6; ++i) {
        QColor c = seedColor(bytes, 2 + i, 80, 255);
        c.setAlpha(90);
        p.setBrush(c);
        const int x = static_cast<unsigned char>(bytes.at(10 + i)) * 2;
        const int y = static_cast<unsigned char>(bytes.at(16 + i));
        const int r = 20 + static_cast<unsigned char>(bytes.at(22 + i)) % 60;
        p.drawEllipse(QPoint(x, y), r, r);
    }
    return png(image);
}

QByteArray DemoPictures::QrPicture(const QString& seed)
{
    constexpr int kModules = 29;
    constexpr int kScale = 8;
    constexpr int kQuiet = 4;
    const QByteArray bytes = seedBytes(seed);
    // (29 + 2 × 4) × 8 = 296 pixels square, including a four-module white margin.
    QImage image((kModules + 2 * kQuiet) * kScale, (kModules + 2 * kQuiet) * kScale, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    const auto module = [&](int x, int y) {
        p.fillRect((kQuiet + x) * kScale, (kQuiet + y) * kScale, kScale, kScale, Qt::black);
    };
    const auto inFinder = [](int x, int y) {
        // The 8-module bands cover the 7-module finder plus a one-module gap, so no seeded module
        // touches a finder.
        const auto near = [](int v, int at) { return v >= at && v < at + 8; };
        return (near(x, 0) && near(y, 0)) || (near(x, kModules - 8) && near(y, 0)) ||
               (near(x, 0) && near(y, kModules - 8));
    };
    for (int y = 0; y < kModules; ++y) {
        for (int x = 0; x < kModules; ++x) {
            if (inFinder(x, y)) {
                continue;
            }
            // Steps through the 256 hash bits with stride 7, wrapping around. Module (1, 0) reads
            // bit 7, and module (0, 1) reads bit 203.
            const int bit = (y * kModules + x) * 7 % (bytes.size() * 8);
            if (static_cast<unsigned char>(bytes.at(bit / 8)) & (1 << (bit % 8))) {
                module(x, y);
            }
        }
    }
    // The finders sit at (0, 0), (22, 0) and (0, 22), each an outer ring with a solid 3 × 3 core.
    for (const QPoint corner : {QPoint(0, 0), QPoint(kModules - 7, 0), QPoint(0, kModules - 7)}) {
        for (int y = 0; y < 7; ++y) {
            for (int x = 0; x < 7; ++x) {
                const bool ring = x == 0 || y == 0 || x == 6 || y == 6;
                const bool core = x >= 2 && x <= 4 && y >= 2 && y <= 4;
                if (ring || core) {
                    module(corner.x() + x, corner.y() + y);
                }
            }
        }
    }
    return png(image);
}

QByteArray DemoPictures::HomeworkPicture(const QString& seed)
{
    const QByteArray bytes = seedBytes(seed);
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(QColor(250, 248, 240));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(180, 200, 230), 1));
    for (int y = 40; y < 300; y += 28) {
        p.drawLine(20, y, 380, y);
    }
    p.setPen(QPen(seedColor(bytes, 0, 200, 120), 3));
    QPainterPath scribble(QPointF(30, 60));
    for (int i = 1; i < 24; ++i) {
        // Points 1–23 step 15 pixels right, from x = 45 to x = 375. Each y is 50 plus hash byte i
        // mod 200, giving 50–249.
        scribble.lineTo(30 + i * 15, 50 + static_cast<unsigned char>(bytes.at(i)) % 200);
    }
    p.drawPath(scribble);
    return png(image);
}

}  // namespace school
