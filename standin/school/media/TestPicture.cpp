/*
 * Builds the ffmpeg inputs and encoder settings for the generated test picture and tone, and
 * writes the caption file that drawtext reads. writeCaption must fill the file before ffmpeg
 * starts: arguments only points drawtext's textfile option at the path. Paths placed in the -vf
 * value are escaped twice, so the graph parser and then the option parser each remove one layer.
 */
#include "media/TestPicture.h"

#include <QFile>

#include <cstring>

namespace school::media::TestPicture {

namespace {

constexpr int kFrameRate = 25;

// A value inside a filter description given with -vf: escaped once for the filter's
// option parser and once more for the filter graph parser that reads it first.
QString escaped(QString value, const char* specials)
{
    QString out;
    for (const QChar c : value) {
        // Only ASCII characters are compared, and the non-zero test stops strchr from matching the
        // terminator of specials. For example, "a:b" with ":" among the specials becomes "a\:b".
        if (c.unicode() != 0 && c.unicode() < 128 && std::strchr(specials, char(c.unicode()))) {
            out += QLatin1Char('\\');
        }
        out += c;
    }
    return out;
}

QString filterValue(const QString& value)
{
    // The inner layer is for the option parser and the outer one for the graph parser. Tracing
    // "it's": the inner layer gives "it\'s", and the outer layer doubles the backslash and escapes
    // the quote, giving "it\\\'s".
    return escaped(escaped(value, "\\':"), "\\'[],;");
}

}  // namespace

bool writeCaption(const QString& file, const QString& title, const QString& clock)
{
    QString text = title;
    // Backslashes are doubled before '%' is escaped. In the other order, the backslash added
    // before each '%' would be doubled as well.
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    QFile out(file);
    // Truncate means that a shorter new caption leaves no tail of an earlier, longer one in the
    // file.
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           out.write((text + QLatin1Char('\n') + clock).toUtf8()) >= 0;
}

QStringList arguments(const MediaTools& tools, const QString& captionFile, int durationSeconds)
{
    // A positive duration bounds both lavfi sources so that ffmpeg ends; zero leaves them endless.
    const QString duration = durationSeconds > 0 ? QStringLiteral(":duration=%1").arg(durationSeconds) : QString();
    QString drawText = QStringLiteral("drawtext=textfile=%1:x=12:y=12:fontsize=20:line_spacing=8:fontcolor=white:"
                                      "box=1:boxcolor=black@0.6:boxborderw=6")
                           .arg(filterValue(captionFile));
    if (!tools.fontFile.isEmpty()) {
        drawText += QStringLiteral(":fontfile=") + filterValue(tools.fontFile);
    }
    QStringList a{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                  QStringLiteral("-nostdin")};
    if (durationSeconds == 0) {
        // Only the endless picture is read at its native pace, so a live stream runs in real time.
        // A bounded file is made as fast as encoding allows.
        a << QStringLiteral("-re");
    }
    // -g and -keyint_min are both kFrameRate, so every 25th frame is a keyframe, which is one per
    // second at 25 fps.
    a << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
      << QStringLiteral("testsrc=size=320x240:rate=%1").arg(kFrameRate) + duration << QStringLiteral("-f")
      << QStringLiteral("lavfi") << QStringLiteral("-i")
      << QStringLiteral("sine=frequency=440:sample_rate=44100") + duration << QStringLiteral("-vf") << drawText
      << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset") << QStringLiteral("ultrafast")
      << QStringLiteral("-tune") << QStringLiteral("zerolatency") << QStringLiteral("-threads") << QStringLiteral("2")
      << QStringLiteral("-g") << QString::number(kFrameRate) << QStringLiteral("-keyint_min")
      << QString::number(kFrameRate) << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p")
      << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a") << QStringLiteral("64k");
    return a;
}

}  // namespace school::media::TestPicture
