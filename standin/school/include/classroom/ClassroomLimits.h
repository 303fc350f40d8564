#pragma once

#include <chrono>
#include <cstddef>

namespace classroom {

// What the classroom service allows its connections, so that no peer can take
// memory, threads or other members' frames hostage.
struct ClassroomLimits {
    // Open connections at once; a connection beyond them is closed when accepted
    // unless a connection that has not signed in can make room (see below).
    std::size_t maxConnections = 256;
    // Open connections that have not signed in yet, well below maxConnections: when
    // a new connection finds them all taken (or every place taken), the oldest one
    // that has not signed in is ended for it, but never one whose sign-in is on its
    // way (being answered, or just connected): the new connection waits for that.
    // A member that signs in promptly keeps its place; one that never does cannot
    // keep out those that do.
    std::size_t maxUnsignedConnections = 64;
    // A connection not signed in (instant messaging or audio/video) this long after
    // it was accepted is ended.
    std::chrono::milliseconds signInTimeout{10000};
    // Bytes waiting to be written to one connection; a member that does not read
    // and lets more pile up is disconnected. A single frame is always taken when
    // nothing waits.
    std::size_t maxQueuedBytes = 8u * 1024u * 1024u;
    // Bytes waiting to be written to all connections together. A frame that would
    // take more ends the connections whose queues are larger than the one it joins
    // would become, the largest first, if that makes room for it; else the
    // connection it is for is disconnected instead. So a frame no larger than this
    // budget shared out over maxConnections always gets through.
    std::size_t maxQueuedBytesTotal = 256u * 1024u * 1024u;
    // Bytes of unfinished frames held for all connections together. While they are
    // taken, a connection whose unfinished frame would grow is not read from (its
    // peer's sending stops); after a second of that, connections that hold more
    // than its whole frame end, the largest first, if that makes room for all of
    // it, which is then kept for it. So a frame no larger than this budget shared
    // out over maxConnections always gets through. The wait counts as a stall.
    std::size_t maxBufferedBytes = 64u * 1024u * 1024u;
    // Bytes of a frame, its length included, a connection that has not signed in
    // may send; one whose length announces more is ended as soon as the length has
    // come. Every sign-in request is far smaller.
    std::size_t maxUnsignedFrameBytes = 64u * 1024u;
    // A connection whose unfinished frame gets no byte for this long is ended,
    // signed in or not.
    std::chrono::milliseconds frameStallTimeout{5000};
    // A connection whose frame is not whole this long after its first byte came is
    // ended, signed in or not, however steadily its bytes trickle in. The time it is
    // not read while its earlier frames are answered does not count.
    std::chrono::milliseconds frameTimeout{15000};
    // A connection asked to close (pushed out by a newer sign-in of its account,
    // refused, signed out) ends once what was queued for it is written, or this
    // long after it was asked at the latest. Until it ends, it counts as one not
    // signed in: it is the first to go for a newcomer.
    std::chrono::milliseconds closeGrace{3000};
    // History answers of a chat room, for each account over all its links: this
    // many a second and this many bytes a second on average, twice that at once.
    // A request beyond them is refused with the code for a request too frequent,
    // and its link is not read until the allowance is back (a second at most).
    double historyAnswersPerSecond = 4;
    double historyBytesPerSecond = 4.0 * 1024 * 1024;
    // How long a chat-room enter token stays usable when it is not used.
    std::chrono::milliseconds enterTokenLifetime{60000};
};

}  // namespace classroom
