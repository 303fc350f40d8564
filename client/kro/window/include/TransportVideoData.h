#pragma once

#include "VideoRotate.h"

#include <QMetaType>
#include <QPixmap>
#include <QString>

#include <string>

// What a video tile hands to the classroom window when its video pops out into its
// own window, and what that window hands back when the video returns to a tile.
// Passed by value in signals (registered by RegisterVideoTileTypes).
struct TransportVideoData {
    bool isTeacher = false;
    bool videoActive = false;
    // Further flags copied along with the record; nothing sets them.
    bool flag3 = false;
    bool flag4 = false;
    bool flag5 = false;
    bool flag6 = false;
    QString userName;
    QString userId;
    VideoRotate rotate = VideoRotate_0;
    QPixmap photo;  // the participant's photo at full size
};

Q_DECLARE_METATYPE(TransportVideoData)
Q_DECLARE_METATYPE(std::string)

// Registers TransportVideoData, VideoRotate and std::string with Qt's meta-type
// system by name, so the tiles' signals reach slots invoked by name and queued
// connections. Safe to call more than once; GUI thread.
void RegisterVideoTileTypes();
