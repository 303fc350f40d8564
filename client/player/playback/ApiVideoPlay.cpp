#include "ApiVideoPlay.h"

#include "HttpMediaReader.h"
#include "MediaRelay.h"
#include "Setting.h"
#include "StreamLocation.h"
#include "VlcArguments.h"

#include <glog/logging.h>
#include <vlc/vlc.h>

#include <cstdarg>
#include <vector>

namespace {

// The libvlc events listened to, in the order they are attached. The end of the
// media (libvlc_MediaPlayerEndReached) is deliberately absent: libvlc follows it
// with its stopped event.
const libvlc_event_type_t kEvents[] = {
    libvlc_MediaPlayerPlaying,           // 260
    libvlc_MediaPlayerPositionChanged,   // 268
    libvlc_MediaPlayerTimeChanged,       // 267
    libvlc_MediaPlayerEncounteredError,  // 266
    libvlc_MediaPlayerPaused,            // 261
    libvlc_MediaPlayerStopped,           // 262
};

const char* const kMediaOptions[] = {
    ":avcodec-threads=124",
    ":network-caching=1500",
    ":rtsp-frame-buffer-size=1000000",
};

void DiscardLog(void*, int, const libvlc_log_t*, const char*, va_list)
{
}

// Runs on libvlc's event thread: only hands the status to the player's own thread.
void OnVlcEvent(const libvlc_event_t* event, void* data)
{
    mv::info::Play status;
    switch (event->type) {
    case libvlc_MediaPlayerEncounteredError:
        status = mv::info::Play::Error;
        break;
    case libvlc_MediaPlayerTimeChanged:
        status = mv::info::Play::TimeChanged;
        break;
    case libvlc_MediaPlayerPositionChanged:
        status = mv::info::Play::PositionChanged;
        break;
    case libvlc_MediaPlayerPlaying:
        status = mv::info::Play::Playing;
        break;
    case libvlc_MediaPlayerPaused:
        status = mv::info::Play::Paused;
        break;
    case libvlc_MediaPlayerStopped:
        status = mv::info::Play::Stopped;
        break;
    default:
        return;
    }
    QMetaObject::invokeMethod(static_cast<ApiVideoPlay*>(data), "PlayStatus", Qt::AutoConnection,
                              Q_ARG(mv::info::Play, status));
}

}  // namespace

ApiVideoPlay* ApiVideoPlay::Instance()
{
    static ApiVideoPlay instance;
    return &instance;
}

ApiVideoPlay::ApiVideoPlay()
{
    qRegisterMetaType<mv::info::Play>("mv::info::Play");

    const std::vector<std::string> arguments = playback::VlcArguments();
    std::vector<const char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    vlc_ = libvlc_new(int(argv.size()), argv.empty() ? nullptr : argv.data());
    if (!vlc_) {
        LOG(ERROR) << "ApiVideoPlay: libvlc could not start (" << arguments.size() << " extra arguments)";
        return;
    }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    libvlc_set_log_verbosity(vlc_, 0);  // deprecated; the log callback below does the silencing
#pragma GCC diagnostic pop
    libvlc_log_set(vlc_, DiscardLog, nullptr);

    player_ = libvlc_media_player_new(vlc_);
    if (!player_) {
        LOG(ERROR) << "ApiVideoPlay: libvlc could not create its media player";
        return;
    }
    // libvlc's own mouse and key handling would take the clicks that the video
    // widget needs (double click for full screen, drags).
    libvlc_video_set_mouse_input(player_, 0);
    libvlc_video_set_key_input(player_, 0);
    libvlc_event_manager_t* events = libvlc_media_player_event_manager(player_);
    for (const libvlc_event_type_t type : kEvents)
        libvlc_event_attach(events, type, OnVlcEvent, this);
}

ApiVideoPlay::~ApiVideoPlay()
{
    if (player_) {
        // Detach first: stopping raises a stopped event, which must not be queued to
        // an object being destroyed.
        libvlc_event_manager_t* events = libvlc_media_player_event_manager(player_);
        for (const libvlc_event_type_t type : kEvents)
            libvlc_event_detach(events, type, OnVlcEvent, this);
        StopPlayer();
        libvlc_media_player_release(player_);
    }
    if (vlc_)
        libvlc_release(vlc_);
    // The relays of the released media end on their own threads.
    playback::MediaRelay::JoinEnded();
}

void ApiVideoPlay::SetOwner(QObject* owner)
{
    owner_ = owner;
}

void ApiVideoPlay::Play(WindowHandle window, const QString& location)
{
    window_ = window;
    location_ = location;
    if (!playback::IsPlayableLocation(location)) {
        LOG(WARNING) << "ApiVideoPlay: refused to play a location that is not rtmp, rtmps, http or https: "
                     << playback::LogSafeLocation(location);
        ReportToOwner(mv::info::Play::Error);
        return;
    }
    if (!player_)
        return;
    Open(location);
}

void ApiVideoPlay::Open(const QString& location)
{
    libvlc_media_t* media = nullptr;
    playback::HttpMediaReader* reader = nullptr;
    if (location.startsWith(QLatin1String("rtmp"), Qt::CaseInsensitive)) {
        media = libvlc_media_new_location(vlc_, location.toUtf8().constData());
    } else {
        // Runs on the relay's thread or libvlc's input thread: only queues the status
        // to this thread, where a failure of a play that has since been stopped or
        // replaced is dropped.
        auto failed = [this](std::uint64_t play) {
            QMetaObject::invokeMethod(
                this,
                [this, play] {
                    if (reader_ && play == armedPlay_)
                        PlayStatus(mv::info::Play::Error);
                },
                Qt::QueuedConnection);
        };
        media = playback::NewHttpMedia(vlc_, location.toStdString(), platform::CaFile().toStdString(), failed, &reader);
        if (!media) {
            // No media (out of descriptors, for one): the old one must not go on as if
            // this one had started.
            LOG(WARNING) << "ApiVideoPlay: no media could be made for " << playback::LogSafeLocation(location);
            StopPlayer();
            ReportToOwner(mv::info::Play::Error);
            return;
        }
    }
    if (!media)
        return;
    for (const char* option : kMediaOptions)
        libvlc_media_add_option(media, option);
    // The old media's reader may be waiting for the network: setting the new media
    // stops its input first.
    if (reader_)
        reader_->Interrupt();
    libvlc_media_player_set_media(player_, media);
    libvlc_media_release(media);  // the player keeps its own reference
    reader_ = reader;
    libvlc_media_player_set_xwindow(player_, window_);
    volumePending_ = requestedVolume_ >= 0;
    if (StartPlayer() == -1) {
        LOG(WARNING) << "ApiVideoPlay: libvlc could not start " << playback::LogSafeLocation(location);
        ReportToOwner(mv::info::Play::Error);
    }
}

bool ApiVideoPlay::Restart()
{
    if (!player_ || window_ == 0)
        return false;
    StopPlayer();
    libvlc_media_player_set_xwindow(player_, window_);
    volumePending_ = requestedVolume_ >= 0;
    StartPlayer();
    return true;
}

void ApiVideoPlay::StopPlayer()
{
    if (reader_)
        reader_->Interrupt();
    libvlc_media_player_stop(player_);
}

int ApiVideoPlay::StartPlayer()
{
    if (reader_)
        armedPlay_ = reader_->Arm();
    return libvlc_media_player_play(player_);
}

void ApiVideoPlay::Reload()
{
    if (!player_)
        return;
    const float position = libvlc_media_player_get_position(player_);
    const libvlc_state_t state = libvlc_media_player_get_state(player_);
    const bool restore = state == libvlc_Playing || state == libvlc_Paused;
    if (Restart() && restore)
        libvlc_media_player_set_position(player_, position);
}

void ApiVideoPlay::Resume()
{
    if (!player_)
        return;
    if (libvlc_media_player_get_state(player_) == libvlc_Ended)
        Restart();
    else
        libvlc_media_player_set_pause(player_, 0);
}

void ApiVideoPlay::Pause()
{
    if (player_)
        libvlc_media_player_set_pause(player_, 1);
}

void ApiVideoPlay::Stop()
{
    if (player_)
        StopPlayer();
}

void ApiVideoPlay::Seek(float& position)
{
    if (!player_)
        return;
    // libvlc carries a seek out only once its read in progress returns, and a read
    // that waits for a stalled server returns when the stall is given up: then the
    // media restarts (its read ended at once) and the position is set on the new
    // play, which asks the server anew.
    if (reader_ && reader_->WaitsOnAStall()) {
        // For the student the play goes on: the stop of its restart is not reported.
        quietStop_ = true;
        const bool restarted = Restart();
        quietStop_ = false;
        if (!restarted)
            return;
    } else if (!libvlc_media_player_is_playing(player_) && !Restart()) {
        return;
    }
    libvlc_media_player_set_position(player_, position);
}

void ApiVideoPlay::SetVolume(int& volume)
{
    requestedVolume_ = volume;
    volumePending_ = true;
    if (player_)
        libvlc_audio_set_volume(player_, volume);
}

int ApiVideoPlay::GetVolume()
{
    return player_ ? libvlc_audio_get_volume(player_) : -1;
}

std::int64_t ApiVideoPlay::GetTime()
{
    return player_ ? libvlc_media_player_get_time(player_) : -1;
}

std::int64_t ApiVideoPlay::GetLength()
{
    return player_ ? libvlc_media_player_get_length(player_) : 0;
}

void ApiVideoPlay::ReleaseWindow(WindowHandle window)
{
    if (window == 0 || window != window_)
        return;
    // Stopping joins libvlc's video output, so nothing draws into the window after
    // this returns.
    if (player_)
        StopPlayer();
    window_ = 0;
}

void ApiVideoPlay::ApplyPendingVolume()
{
    if (!volumePending_ || requestedVolume_ < 0 || !player_)
        return;
    // The audio output may not exist yet at Playing, or be replaced as the new media
    // starts; keep applying until libvlc reports the requested volume.
    if (libvlc_audio_get_volume(player_) == requestedVolume_)
        volumePending_ = false;
    else
        libvlc_audio_set_volume(player_, requestedVolume_);
}

void ApiVideoPlay::PlayStatus(mv::info::Play play_status)
{
    // libvlc raises the stopped event within its stop, on this thread.
    if (play_status == mv::info::Play::Stopped && quietStop_)
        return;
    if (play_status == mv::info::Play::Playing || play_status == mv::info::Play::TimeChanged)
        ApplyPendingVolume();
    ReportToOwner(play_status);
}

void ApiVideoPlay::ReportToOwner(mv::info::Play status)
{
    if (owner_)
        QMetaObject::invokeMethod(owner_.data(), "PlayStatus", Qt::AutoConnection, Q_ARG(mv::info::Play, status));
}
