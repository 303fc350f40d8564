#include "OutsidePicture.h"

#include <QBuffer>
#include <QImageReader>

#include <glog/logging.h>

QImage DecodeOutsidePicture(const QByteArray& bytes, const QSize& shown, Qt::AspectRatioMode mode)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The orientation tag would only turn the picture; scaling first is what matters.
    reader.setAutoTransform(false);
    const QSize size = reader.size();  // from the header alone
    if (!size.isValid())
        return QImage();  // no picture (or one without a header size): nothing decoded
    if (std::int64_t(size.width()) * size.height() > kMaxPicturePixels) {
        LOG(WARNING) << "Picture of " << size.width() << " x " << size.height() << " pixels refused (more than "
                     << kMaxPicturePixels << ")";
        return QImage();
    }
    if (!shown.isEmpty()) {
        const QSize scaled = size.scaled(shown, mode);
        if (scaled.width() < size.width() || scaled.height() < size.height())
            reader.setScaledSize(scaled.boundedTo(size).expandedTo(QSize(1, 1)));
    }
    return reader.read();
}
