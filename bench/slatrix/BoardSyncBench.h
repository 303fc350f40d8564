#pragma once

// Board data sync between two members of one class group through the classroom
// service: board A in this process, board B in slatrix_board_peer, both with the
// IM sync channel. Board A's page raises a stroke's sync data; the time ends when
// board B's channel has run AddSyncData with it (stamped in B's process on the
// same steady clock).
//   latency: strokes one at a time, the next raised when B has told of the last,
//     with the bare engine's round trips measured in alternating blocks;
//   its hops: in the same blocks, strokes that start further down the path, sent
//     by this process's IM library (as board A's channel does) and by the
//     service itself (as another member), each timed to AddSyncData on B; B's
//     own part is stamped in B around its board's receive function;
//   throughput: strokes offered at a fixed rate, checked in order and complete
//     both where B's process receives them and on B's page.

#include <QString>

#include <cstdint>
#include <vector>

class BareEngine;

namespace school {
class SchoolStandin;
}

class BoardSyncBench {
public:
    struct Figures {
        std::vector<double> latencyMicros;
        std::vector<double> bareMicros;
        std::vector<double> fromLibraryMicros;  // A's IM library send -> AddSyncData run on B
        std::vector<double> fromServiceMicros;  // the service sends -> AddSyncData run on B
        std::vector<double> boardMicros;        // in B: its library hands the data over -> AddSyncData ran
        std::vector<double> raiseMicros;        // the getter on A that raises a stroke, call to return
        std::vector<double> sendCallMicros;     // ZOLMsgSendNewMsg here, call to return
        int latencyLost = 0;                    // strokes without an arrival within 2 s
        int offered = 0;
        double offeredPerSecond = 0;    // the rate the strokes actually went out at
        double deliveredPerSecond = 0;  // offered strokes over first offer to last arrival
        int received = 0;               // strokes B's process received
        bool receivedInOrder = false;
        int onPage = 0;  // strokes on B's page
        bool pageInOrder = false;
    };

    // peerProgram: the slatrix_board_peer program. bare: started, or null.
    BoardSyncBench(school::SchoolStandin& standin, QString peerProgram, BareEngine* bare);

    // Signs in, starts both boards and measures; false (with the reason on stderr)
    // when the boards did not come up.
    bool Run(int latencyStrokes, int throughputStrokes, int offeredPerSecond);
    const Figures& Result() const { return figures_; }

private:
    school::SchoolStandin& standin_;
    QString peerProgram_;
    BareEngine* bare_;
    Figures figures_;
};
