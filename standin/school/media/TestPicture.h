#pragma once

#include "media/MediaTools.h"

#include <QString>
#include <QStringList>

namespace school::media {

// The ffmpeg arguments of the generated lesson picture and tone: a colour test
// pattern with the text of a file drawn in (title, clock), H.264 with a keyframe
// every second so that a player joining a running stream starts at once, and AAC.
namespace TestPicture {

// Writes the text that drawtext shows: the title, then on a second line `clock`
// (a drawtext expansion such as "%{localtime}"). The title is escaped so that its
// own '%' and '\' show as they are. False when the file cannot be written.
bool writeCaption(const QString& file, const QString& title, const QString& clock);

// Input and encoding arguments; durationSeconds 0: endless, at the real-time pace.
QStringList arguments(const MediaTools& tools, const QString& captionFile, int durationSeconds);

}  // namespace TestPicture

}  // namespace school::media
