#pragma once

#include <QString>

class AudioProgressBar;
class CustomWheelListWidget;
class FullScreenWid;
class HoverBtn;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QWidget;
class ReplyListBtn;
class TinyclassBtn;
class VideoProgressBar;
class VideoWidget;
struct ScheduleInfo;

// A picture of the player under ":/Classvue/Resources/slices/".
QString PlayerSlicePath(const char* file);

// The player window's form "VideoPlayerClass": its widgets with their fixed
// object names (slots are bound to buttons by name, the style sheet selects by
// name). SetupUi builds it on the window once; the window owns every widget.
struct VideoPlayerForm {
    void SetupUi(QWidget* window);
    // What a lesson kind shows: the times and progress for recorded lessons and
    // replays, the chat column for the live kinds, the raise-hand row for kind 3.
    void ShowKind(int kind);
    // Before each lesson: the room strips, the device check and the microphone row
    // hidden, the level at the speaker's volume.
    void Reset(int speakerVolume);
    // The lesson's title ("title issue course", without direction controls) on the
    // bar above the video; the text is returned for the full-screen bar.
    QString ShowTitle(const ScheduleInfo& lesson);

    QWidget* backWid = nullptr;
    QWidget* videoWid = nullptr;
    QWidget* chatWid = nullptr;
    QWidget* videoTopWid = nullptr;
    QLabel* courseTitleLab = nullptr;
    QWidget* videoMinCloseWid = nullptr;
    QWidget* videoContentWid = nullptr;
    VideoWidget* videoWidget = nullptr;
    QWidget* tinyclassFullScreenWid = nullptr;
    QWidget* tinyclassWid = nullptr;
    QWidget* tinyclassWid2 = nullptr;
    QWidget* tinyclassFullScreenWid2 = nullptr;
    QWidget* videoBottomWid = nullptr;
    VideoProgressBar* videoProgressBar = nullptr;
    QToolButton* controlVideoPlayBtn = nullptr;
    QWidget* spacerItemWid = nullptr;
    QWidget* spacerItemWid_2 = nullptr;
    QWidget* spacerItemWid_3 = nullptr;
    QWidget* timeWid = nullptr;
    QLabel* currentTimeLab = nullptr;
    QLabel* separatorLab = nullptr;
    QLabel* totalTimeLab = nullptr;
    QWidget* replyListWid = nullptr;
    ReplyListBtn* replyListBtn = nullptr;
    QWidget* liveWid = nullptr;
    QPushButton* audioBtn2 = nullptr;
    QWidget* audioWid = nullptr;
    HoverBtn* audioBtn = nullptr;
    AudioProgressBar* audioProgressBar = nullptr;
    QPushButton* cameraBtn = nullptr;
    TinyclassBtn* tinyclassBtn = nullptr;
    QPushButton* volumeBtn = nullptr;
    FullScreenWid* fullScreenWid = nullptr;
    HoverBtn* refreshVideoBtn = nullptr;
    HoverBtn* checkDeviceBtn = nullptr;
    QLabel* onlineLab = nullptr;
    QWidget* chatTopWid = nullptr;
    QWidget* chatOnlineWid = nullptr;
    QWidget* chatViewWid = nullptr;
    CustomWheelListWidget* chatListWid = nullptr;
    QPlainTextEdit* inputEdit = nullptr;
};
