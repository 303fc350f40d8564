#pragma once

#include "PlayStatus.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>

namespace playback {
class HttpMediaReader;
}

struct libvlc_instance_t;
struct libvlc_media_player_t;

// The one stream player of the process: one libvlc instance and one media player,
// reused for every media. It plays a network location (rtmp/rtmps live streams,
// http/https recordings) into a native X11 window that the caller names by id.
//
// Every operation is called on the GUI thread (the thread of the first Instance()).
// Playback changes reach the owner's slot "PlayStatus(mv::info::Play)" on that
// thread; a status for an owner that no longer exists is dropped. The X connection
// must have been made thread-safe (XInitThreads) before any X connection exists.
class ApiVideoPlay : public QObject {
    Q_OBJECT
public:
    using WindowHandle = std::uint32_t;  // an X11 window id

    // The process-wide player, created on first use (thread-safe) and torn down at
    // process exit (playback stopped, libvlc released).
    static ApiVideoPlay* Instance();

    // The object whose "PlayStatus" slot receives the statuses; guarded.
    void SetOwner(QObject* owner);

    // Plays the location into the window, replacing the current media. A location
    // whose scheme is not rtmp, rtmps, http or https, and a play call that fails at
    // once, are reported as mv::info::Play::Error to the owner. libvlc asks only
    // rtmp(s) servers itself: an http(s) location is read for it by our own reader
    // (HttpMediaReader.h), one request per open following at most five redirects,
    // each to http or https, and handed to libvlc by a loopback relay of ours
    // (MediaRelay.h). A refused redirect, too many of them, an unreachable
    // server, an error status, a transfer that breaks off or stalls and a media
    // that cannot be made (no descriptor left) are Error; the last one also stops
    // the media played before.
    void Play(WindowHandle window, const QString& location);
    // Restarts the current media into the kept window; when it was playing or paused
    // the position is restored, else it starts from the beginning.
    void Reload();
    // Restarts a media that has ended from the beginning, else unpauses.
    void Resume();
    void Pause();
    void Stop();
    // Position 0.0 to 1.0; a player that is not playing is restarted first, and so
    // is one whose read waits on a stalled server (without a Stopped of its own).
    void Seek(float& position);
    // Volume 0 to 100. Applied again from Playing on until libvlc reports it,
    // because libvlc drops a volume set while the media is still opening.
    void SetVolume(int& volume);
    // libvlc's volume, 0 to 100; -1 while no audio output is open.
    int GetVolume();
    // Milliseconds; -1 when there is no media.
    std::int64_t GetTime();
    // Milliseconds; 0 while unknown (a live stream, a media still opening).
    std::int64_t GetLength();

    // Stops playback when it draws into this window and forgets the window, so the
    // caller may destroy it: call it before destroying a window given to Play.
    // Reload, Resume and Seek do nothing until the next Play.
    void ReleaseWindow(WindowHandle window);

public slots:
    // Hands the status on to the owner (direct call on the GUI thread).
    void PlayStatus(mv::info::Play play_status);

private:
    ApiVideoPlay();
    ~ApiVideoPlay() override;

    // Stop, draw into the kept window again and play; false without a kept window.
    bool Restart();
    // Hands the checked location to libvlc and plays it.
    void Open(const QString& location);
    // libvlc's stop, after a read of ours that waits for the network was told to end.
    void StopPlayer();
    // libvlc's play, with our reader armed for the open.
    int StartPlayer();
    void ReportToOwner(mv::info::Play status);
    void ApplyPendingVolume();

    libvlc_instance_t* vlc_ = nullptr;
    libvlc_media_player_t* player_ = nullptr;
    QPointer<QObject> owner_;
    // The reader of the current media for an http(s) location (the media owns it):
    // valid while that media is the player's.
    playback::HttpMediaReader* reader_ = nullptr;
    std::uint64_t armedPlay_ = 0;  // the reader's current play (HttpMediaReader::Arm)
    bool quietStop_ = false;       // a stop that the owner is not told of (Seek's restart)
    WindowHandle window_ = 0;
    QString location_;
    int requestedVolume_ = -1;    // -1: none asked for
    bool volumePending_ = false;  // libvlc has not confirmed the requested volume yet
};
