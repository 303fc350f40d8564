#pragma once

// The classroom window's audio and video controls: the camera button with the
// teacher's approval, the microphone handle and picture, the speaker slider, the
// speaking levels, the members' video in the strip and what a failure of the
// audio/video object shows. What may run is ClassroomPermissions'; this class
// starts and stops the audio/video object's capture and views accordingly, tells
// the class about the own camera and shows the pictures in the form's bottom bar.
// The window chooses no device: the library keeps its own choice.
//
// Use (GUI thread only). The manager, the permissions, the strip and the form's
// widgets must outlive it; the audio/video object is asked for through the manager
// each time, never kept.

#include "ClassroomPermissions.h"
#include "KroWindowForm.h"
#include "VideoRotate.h"

#include "IVYNCCloud.h"
#include "KROManager.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <string>

class ClassroomVideoStrip;

class ClassroomAudioVideo : public QObject {
    Q_OBJECT

public:
    ClassroomAudioVideo(KROManager* manager, ClassroomPermissions& permissions, ClassroomVideoStrip& strip,
                        const KroWindowForm& form, const QString& ownId, const QString& teacherId,
                        QObject* parent = nullptr);

    // The join road: the microphone shows muted with its handle disabled until
    // the join; the joined settings; the own preview stops on the way out.
    void Entering();
    void Joined();
    void Leaving();

    // Camera: a press asks the teacher or turns the running camera off; the
    // teacher's answer starts the preview on the own tile; the camera reports ready.
    void CameraPressed();
    void StartOwnCamera();
    void CameraReady();
    void SetCameraAllowed(bool allowed);

    // Microphone and speaker, volumes 0-100.
    void MicReady();
    void MicVolumeChanged(int value);
    void SetMicAllowed(bool allowed);
    // Stops a running microphone (the teacher removed the student).
    void StopMic();
    void SpeakerVolumeChanged(int value);
    // The speaking levels: the own level bar and every tile's hint.
    void ShowVolumes(const VYNCVolumeInfo* volumes, uint32_t count);

    // Members' video: the teacher's entry of a member list; a member's camera on
    // or off (its pop-out window closes when off); a rotation from a tile.
    void ShowTeacher(bool videoActive, const QString& photo);
    void SetRemoteVideo(const std::string& userId, bool on);
    void Rotate(const std::string& userId, VideoRotate rotate);

    // A failure of the audio/video object: after a camera failure the own tile
    // shows its photo. Returns the reminder's text.
    QString ErrorShown(QVMevokeError code);
    static QString WarningText(QVMevokeWarning code);

private:
    IVYNCCloud* Cloud() const;
    void SendControl(const std::string& payload);
    // The own camera off, told to the class and counted as off.
    void StopOwnCamera();
    void ShowCameraLook();
    void ShowMicLook(int volume);

    KROManager* manager_;
    ClassroomPermissions& permissions_;
    ClassroomVideoStrip& strip_;
    const KroWindowForm& form_;
    QString ownId_;
    QString teacherId_;
};
