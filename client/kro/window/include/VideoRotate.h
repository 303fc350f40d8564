#pragma once

#include <QMetaType>

// A video view's rotation in quarter turns, 0 to 3; the audio/video library's view
// rotation takes the same values.
enum VideoRotate {
    VideoRotate_0 = 0,
    VideoRotate_90 = 1,
    VideoRotate_180 = 2,
    VideoRotate_270 = 3,
};

// The next quarter turn: 0, 1, 2, 3, then 0 again.
inline VideoRotate NextVideoRotate(VideoRotate rotate)
{
    return static_cast<VideoRotate>((static_cast<int>(rotate) + 1) % 4);
}

Q_DECLARE_METATYPE(VideoRotate)
