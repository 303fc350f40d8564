/*
 * Publishes one test-picture stream to an RTMP URL through ffmpeg. Each publisher has its own
 * temporary folder for the caption file and ffmpeg's log, removed with the object. Start returns
 * false without ffmpeg, without the folder, when the caption cannot be written, or when ffmpeg
 * does not start.
 */
#include "media/LivePublisher.h"

#include "media/MediaLog.h"
#include "media/TestPicture.h"

namespace school::media {

LivePublisher::LivePublisher(MediaTools tools, QString title)
    : tools_(std::move(tools)),
      title_(std::move(title)),
      folder_(QDir::tempPath() + QStringLiteral("/classvue-publisher-XXXXXX"))
{
}

LivePublisher::~LivePublisher()
{
    Stop();
}

bool LivePublisher::Start(const QString& url)
{
    if (!tools_.HasFfmpeg() || !folder_.isValid()) {
        return false;
    }
    const QString caption = folder_.filePath(QStringLiteral("caption.txt"));
    if (!TestPicture::writeCaption(caption, title_, QStringLiteral("%{localtime}"))) {
        return false;
    }
    QStringList arguments = TestPicture::arguments(tools_, caption, 0);
    // RTMP carries FLV, so the output format is given explicitly after the picture's arguments.
    arguments << QStringLiteral("-f") << QStringLiteral("flv") << url;
    if (!process_.Start(tools_.ffmpeg, arguments, folder_.filePath(QStringLiteral("ffmpeg.log")))) {
        qCWarning(lcMedia) << "cannot start the publisher of" << url;
        return false;
    }
    return true;
}

void LivePublisher::Stop()
{
    process_.Stop();
}

}  // namespace school::media
