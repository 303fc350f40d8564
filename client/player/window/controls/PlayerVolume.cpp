/*
 * Keeps the speaker and microphone volumes, draws them on the window's widgets and the full-screen
 * bar, and runs one volume popup at a time. Load and Save move the pair to and from the kept
 * settings. FollowRoom ties the microphone volume and the speaker button to the room session, and
 * Broadcast reads speaker_ and room_ together.
 */
#include "PlayerVolume.h"

#include "AudioControl.h"
#include "AudioProgressBar.h"
#include "RaiseHandSession.h"
#include "SettingsStore.h"
#include "VideoControl.h"
#include "VideoPlayerForm.h"

#include <QCursor>
#include <QIcon>
#include <QPushButton>

PlayerVolume::PlayerVolume(const VideoPlayerForm& form, VideoControl* bar, QWidget* window, QObject* parent)
    : QObject(parent),
      widgets_{window, form.volumeBtn, form.audioBtn2, form.audioProgressBar},
      bar_(bar)
{
}

PlayerVolume::~PlayerVolume()
{
    // Deletes any popup still open, so no popup outlives the object it reports to.
    ClosePopup();
}

void PlayerVolume::Load()
{
    const AudioVolumeInfo volumes = LoadAudioVolume();
    mic_ = volumes.mic_volume;
    // Goes through SetSpeaker so a kept value outside 0-100 is bounded and drawn; mic_ is taken as
    // kept.
    SetSpeaker(volumes.audio_volume);
}

void PlayerVolume::Save() const
{
    SaveAudioVolume(speaker_, mic_);
}

void PlayerVolume::SetSpeaker(int volume)
{
    // For example, 130 becomes 100, and -5 becomes 0, which draws the muted icon.
    speaker_ = qBound(0, volume, 100);
    widgets_.speakerBtn->setIcon(QIcon(PlayerSlicePath(speaker_ != 0 ? "sourd_off.png" : "sound_mute.png")));
    if (bar_)
        bar_->UpdateVolumeIcon(speaker_);
}

void PlayerVolume::SetSpeakerEnabled(bool on)
{
    widgets_.speakerBtn->setEnabled(on);
    if (bar_)
        bar_->SetVolumeEnabled(on);
    widgets_.micBtn->setVisible(!on);
    // SetVolumeEnabled has just put the unmuted icon on the bar, so SetSpeaker redraws it and
    // brings back the muted icon at volume 0.
    if (on)
        SetSpeaker(speaker_);
    else
        widgets_.speakerBtn->setIcon(QIcon(PlayerSlicePath("sourd_off2.png")));
}

void PlayerVolume::FollowRoom(RaiseHandSession* session)
{
    room_ = session;
    session->SetMicVolume(mic_);
    connect(session, &RaiseHandSession::RoomMediaStarted, this, [this] { emit BroadcastChanged(Broadcast()); });
    connect(session, &RaiseHandSession::RemoteViewAdded, this, [this] { SetSpeakerEnabled(false); });
    connect(session, &RaiseHandSession::RoomLeft, this, [this] {
        SetSpeakerEnabled(true);
        emit BroadcastChanged(Broadcast());
    });
    connect(this, &PlayerVolume::MicChanged, session, &RaiseHandSession::ChangeMicVolume);
}

int PlayerVolume::Broadcast() const
{
    // room_ is a QPointer, so once the session is deleted the speaker's volume applies again.
    return room_ && room_->MediaActive() ? 0 : speaker_;
}

void PlayerVolume::OpenSpeakerPopup()
{
    AudioControl* popup = OpenPopup(speaker_);
    // The chosen value is only passed on; speaker_ changes when the receiver calls SetSpeaker.
    connect(popup, &AudioControl::ValueChange, this, &PlayerVolume::SpeakerChosen);
    popup->show();
    popup->move(QCursor::pos());
}

void PlayerVolume::OpenMicPopup()
{
    AudioControl* popup = OpenPopup(mic_);
    connect(popup, &AudioControl::ValueChange, this, [this](int value) {
        mic_ = value;
        widgets_.micLevel->setValue(value);
        if (bar_)
            bar_->SetAudioLevel(value);
        emit MicChanged(value);
    });
    popup->show();
    popup->move(QCursor::pos());
}

void PlayerVolume::ClosePopup()
{
    // popup_ is a QPointer: a popup deleted elsewhere leaves it null, and the delete does nothing.
    delete popup_;
}

AudioControl* PlayerVolume::OpenPopup(int value)
{
    ClosePopup();
    popup_ = new AudioControl(widgets_.window);
    // Set before the popup is connected: the starting value is no change.
    popup_->SetValue(value);
    if (bar_)
        bar_->SetAutoHide(false);
    connect(popup_, &AudioControl::HideSignal, this, [this] {
        if (bar_)
            bar_->SetAutoHide(true);
    });
    return popup_;
}
