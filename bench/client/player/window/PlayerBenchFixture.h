#pragma once

// What the player-window benches run in, one way for all of them.

#include "SchoolStandin.h"
#include "VideoPlayer.h"

#include <QTemporaryDir>

#include <memory>

class PlayerBenchFixture {
public:
    // The demo student the benches enter lessons as.
    static constexpr char kUid[] = "20001";
    static constexpr char kName[] = "林小雨";
    // The chat room's keys, which the classroom service is started with too.
    static constexpr char kChatAppKey[] = "0123456789abcdef0123456789abcdef";

    // Before the QApplication: the process as the program sets itself up (few heap
    // arenas, thread-safe Xlib for libvlc) and libvlc's arguments under Xvfb.
    static void PrepareProcess();

    // After it: a fresh user data folder and working folder, the chat room's keys,
    // the school stand-in with its lesson media and the client's addresses of it.
    // False, with a line on stderr naming the bench, when the stand-in or its media
    // did not start.
    bool Start(const char* bench);

    school::SchoolStandin& Standin() { return *standin_; }

    // The lesson as the main window hands it to the player.
    static ScheduleInfo Lesson(const char* id, int kind);
    // The entry records of a live and of a recorded lesson, fetched from the stand-in.
    static VideoPlayInfo LiveInfo(const char* id);
    static VideoPlayInfo RecordedInfo(const char* id);

    // A player window for a lesson of that kind, as the main window makes one.
    static VideoPlayer* NewPlayer(int kind);
    // What the main window does next: the entry record in, shown, the chat room
    // entered, playing.
    static void Open(VideoPlayer* player, const VideoPlayInfo& info, const char* id, int kind);

private:
    QTemporaryDir home_;
    QTemporaryDir work_;
    std::unique_ptr<school::SchoolStandin> standin_;
};
