#pragma once

#include <QObject>
#include <QPointer>

class AudioControl;
class AudioProgressBar;
class QPushButton;
class QWidget;
class RaiseHandSession;
class VideoControl;
struct VideoPlayerForm;

// The player window's two volumes, 0-100: the speaker's (the stream's) and the
// microphone's in the audio/video room, both kept for the next window, and the
// stream's volume while the audio/video room's media are on (muted). It opens the
// popup that sets each (one popup at a time; the full-screen bar stays up while it
// is open) and draws the speaker button on the window and on the full-screen bar.
// GUI thread only.
class PlayerVolume : public QObject {
    Q_OBJECT
public:
    // The form's volume and microphone buttons and microphone level and the
    // full-screen bar (may be null) are drawn on, not owned; window: the popups' parent.
    PlayerVolume(const VideoPlayerForm& form, VideoControl* bar, QWidget* window, QObject* parent = nullptr);
    ~PlayerVolume() override;

    // The volumes the last window kept (the defaults when none were kept).
    void Load();
    void Save() const;

    int Speaker() const { return speaker_; }
    int Mic() const { return mic_; }
    // Bounded to 0-100 and drawn (muted at 0).
    void SetSpeaker(int volume);
    // Off while a classmate's view is in the audio/video room: the speaker button
    // is greyed and the microphone button shows instead.
    void SetSpeakerEnabled(bool on);

    // The audio/video room's session (outliving this): it takes the microphone's
    // volume, a classmate's view turns the speaker off until the room is left, and
    // the stream's volume follows the room's media (BroadcastChanged).
    void FollowRoom(RaiseHandSession* session);
    // The stream's volume: 0 while the room's media are on, else the speaker's.
    int Broadcast() const;

    void OpenSpeakerPopup();
    void OpenMicPopup();
    void ClosePopup();

signals:
    // The speaker popup's slider moved (not yet applied: SetSpeaker does that).
    void SpeakerChosen(int volume);
    // The microphone popup set a new volume, already kept and drawn.
    void MicChanged(int volume);
    // The room's media came on or the room was left: the stream takes volume.
    void BroadcastChanged(int volume);

private:
    // The widgets it draws on; not owned.
    struct Widgets {
        QWidget* window = nullptr;             // the popups' parent
        QPushButton* speakerBtn = nullptr;     // the window's volume button
        QPushButton* micBtn = nullptr;         // takes the volume button's place while it is off
        AudioProgressBar* micLevel = nullptr;  // the microphone's level beside the video
    };

    AudioControl* OpenPopup(int value);

    Widgets widgets_;
    QPointer<VideoControl> bar_;  // the window deletes the bar before this
    QPointer<RaiseHandSession> room_;
    int speaker_ = 50;
    int mic_ = 50;
    QPointer<AudioControl> popup_;
};
