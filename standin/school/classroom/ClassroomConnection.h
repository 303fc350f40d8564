#pragma once

// One connection as ClassroomListener keeps it: what its event loop knows of the
// frames coming in, and the frames going out, which any thread may queue.

#include "ClassroomListener.h"
#include "wire/FrameDecoder.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

namespace classroom {

struct ClassroomListener::Connection {
    struct Pending {
        std::string bytes;
        std::size_t written = 0;
        bool closeAfter = false;  // end the connection once this is written
    };

    std::uint64_t id = 0;
    int pollFd = -1;  // the loop's poll, which watches fd
    Clock::time_point accepted;
    std::atomic<bool> admitted{false};  // signed in, as its frame handler said
    std::atomic<bool> handling{false};  // its frames are with the workers
    // When it must have ended, asked to close (steady clock ticks; 0: not asked).
    std::atomic<Clock::rep> closeBy{0};
    // Not read until then, having asked too often (steady clock ticks; 0: never).
    std::atomic<Clock::rep> restUntil{0};
    // The write budget's use: the bytes not yet written of every connection's queue.
    std::atomic<std::size_t>* queuedTotal = nullptr;
    std::shared_ptr<Shared> shared;  // the loop's wake-up

    // The loop's alone.
    wire::FrameDecoder decoder;
    bool awaitingFrames = false;  // frames handed over and not yet seen back
    bool spoke = false;           // has sent a whole frame
    bool peerGone = false;        // its stream ended: it ends once its frames are handled
    bool ended = false;
    // Its claim on the unfinished-frame budget: the bytes of its unfinished frame,
    // or the room made for that frame to complete if more.
    std::size_t counted = 0;
    std::size_t reserved = 0;      // room made for its unfinished frame to complete
    Clock::time_point quietSince;  // its last byte, or when reading it resumed
    Clock::time_point frameSince;  // its unfinished frame's first byte, moved on by the time it was not read
    Clock::time_point handedOver;  // when its last frames went to the workers
    Clock::time_point fullSince;   // waiting for the budget since
    std::size_t largestHeld = 0;   // since its buffer was last given back
    bool starved = false;          // not read: its frame would outgrow the budget
    bool marked = false;           // to be looked at this turn
    bool heldLargeFrames = false;

    // Guards what follows. fd is written by the loop only, under the lock; it stays
    // open while it is not -1.
    std::mutex mutex;
    int fd = -1;
    bool reading = true;        // written by the loop
    bool watchHangUp = true;    // written by the loop: whether the end of the peer's sending is watched
    bool registered = false;    // watched by the loop's poll
    std::uint32_t watched = 0;  // the events it is watched for
    std::deque<Pending> queue;
    std::size_t queuedBytes = 0;
    std::size_t unwritten = 0;  // of the queue, not yet written: its claim on the write budget
    bool ending = false;        // nothing more is written: it overflowed, failed or was closed
    // Its frame handler runs: what it sends waits until the handler has said whether
    // the connection signed in, so a peer answered never finds it taken for one
    // that has not.
    bool holding = false;

    // With the lock held: the watched events follow what is wanted.
    void WatchLocked();
    // With the lock held: nothing more is written, and the loop sees the stream end.
    void EndOutputLocked();
    // With the lock held: forgets what waits to be written.
    void DropQueueLocked();
    // With the lock held: writes what waits as far as the socket takes it.
    void WriteQueuedLocked();
    // Takes the lock: holds what is sent while its frame handler runs, and writes it after.
    void HoldOutput(bool hold);
    // Writes what the socket takes now, never waiting; false when it failed.
    static bool WriteSome(int fd, Pending& pending);
};

}  // namespace classroom
