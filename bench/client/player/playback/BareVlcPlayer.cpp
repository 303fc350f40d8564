/*
 * Drives one libvlc media player directly, so the stream player can be measured against it. The
 * constructor builds the libvlc instance from the program's VLC argument string, split like a
 * command line, and turns off logging, mouse and key input. It also hooks the Playing event to the
 * public playing flag. play clears that flag, sets up the media with fixed options, binds it to an
 * X window and starts it. stop clears the flag too. seek and time pass straight through to libvlc.
 * The destructor undoes the setup in reverse order.
 */
#include "BareVlcPlayer.h"

#include "Setting.h"

#include <QProcess>

#include <vlc/vlc.h>

#include <cstdarg>
#include <string>
#include <vector>

namespace {

// An empty log callback, so every libvlc log message is dropped.
void discardLog(void*, int, const libvlc_log_t*, const char*, va_list)
{
}

// Runs on libvlc's event thread; data is the player that was handed to libvlc_event_attach.
void onEvent(const libvlc_event_t* event, void* data)
{
    auto* self = static_cast<BareVlcPlayer*>(data);
    if (event->type == libvlc_MediaPlayerPlaying)
        self->playing = true;
}

}  // namespace

BareVlcPlayer::BareVlcPlayer()
{
    std::vector<std::string> arguments;
    // The strings stay alive in arguments until libvlc_new returns, so the c_str pointers in argv
    // stay valid; with no arguments a null argv is passed.
    for (const QString& a : QProcess::splitCommand(platform::VlcArguments()))
        arguments.push_back(a.toStdString());
    std::vector<const char*> argv;
    for (const auto& a : arguments)
        argv.push_back(a.c_str());
    vlc_ = libvlc_new(int(argv.size()), argv.empty() ? nullptr : argv.data());
    libvlc_log_set(vlc_, discardLog, nullptr);
    player_ = libvlc_media_player_new(vlc_);
    libvlc_video_set_mouse_input(player_, 0);
    libvlc_video_set_key_input(player_, 0);
    libvlc_event_attach(libvlc_media_player_event_manager(player_), libvlc_MediaPlayerPlaying, onEvent, this);
}

BareVlcPlayer::~BareVlcPlayer()
{
    // The handler is detached first, so no Playing callback can reach the player while it is being
    // torn down.
    libvlc_event_detach(libvlc_media_player_event_manager(player_), libvlc_MediaPlayerPlaying, onEvent, this);
    libvlc_media_player_stop(player_);
    libvlc_media_player_release(player_);
    libvlc_release(vlc_);
}

void BareVlcPlayer::play(std::uint32_t window, const QString& location)
{
    // Cleared before starting, so a true left over from the previous media cannot end a wait for
    // the new one at once.
    playing = false;
    libvlc_media_t* media = libvlc_media_new_location(vlc_, location.toUtf8().constData());
    for (const char* option : {":avcodec-threads=124", ":network-caching=1500", ":rtsp-frame-buffer-size=1000000"})
        libvlc_media_add_option(media, option);
    libvlc_media_player_set_media(player_, media);
    // Released right after set_media; the player keeps its own reference to the media.
    libvlc_media_release(media);
    libvlc_media_player_set_xwindow(player_, window);
    libvlc_media_player_play(player_);
}

void BareVlcPlayer::stop()
{
    libvlc_media_player_stop(player_);
    playing = false;
}

void BareVlcPlayer::seek(float position)
{
    libvlc_media_player_set_position(player_, position);
}

std::int64_t BareVlcPlayer::time() const
{
    return libvlc_media_player_get_time(player_);
}
