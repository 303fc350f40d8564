#pragma once

namespace school {

// How the network-time responder answers one request.
struct NtpReplyScript {
    enum class Kind {
        Normal,            // a server-mode reply with the responder's clock
        Lost,              // no reply at all
        FromOtherAddress,  // a normal reply, sent from another port of 127.0.0.1
        Short,             // the first `length` bytes of a normal reply
        Malformed,         // 48 bytes of 0xff: not server mode (mode 7)
        KissOfDeath,       // server mode, stratum 0, reference "RATE", receive and transmit time 0
    };

    Kind kind = Kind::Normal;
    int delayMs = 0;  // sent this long after the request arrived (a late reply)
    int length = 40;  // Short: the number of bytes sent
};

}  // namespace school
