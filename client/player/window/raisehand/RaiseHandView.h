#pragma once

#include <QObject>
#include <QPointer>

class QWidget;
class RaiseHandSession;
class TinyclassAudioHint;
class TinyclassHintDlg;
class VideoControl;
struct VideoPlayerForm;

// What the player window shows of its raise-hand session: the hand's look on the
// window's raise-hand button and on the full-screen bar's, the session's hints in
// the video's lower corner, the microphone hint above the bar while the
// microphone popup is open, and the room strips gone once the room is left. A
// press of the button tells the session which devices there are. GUI thread only.
class RaiseHandView : public QObject {
    Q_OBJECT
public:
    // The session, the form and the bar are the window's and outlive the view.
    RaiseHandView(RaiseHandSession* session, const VideoPlayerForm& form, VideoControl* bar, QWidget* window,
                  QObject* parent = nullptr);
    ~RaiseHandView() override;

    // The raise-hand button was pressed.
    void Press();
    void ShowMicHint();
    // Puts the microphone hint back above the bar (after a change of size).
    void PlaceMicHint();
    // A new lesson starts without hints.
    void HideHints();

private:
    void ShowHint(const QString& text, int rightMargin);
    void MoveMicHint();
    void SettleWithoutRoom();

    RaiseHandSession* session_;
    const VideoPlayerForm& form_;
    QPointer<VideoControl> bar_;
    QWidget* window_;
    QPointer<TinyclassHintDlg> hint_;
    QPointer<TinyclassAudioHint> micHint_;
};
