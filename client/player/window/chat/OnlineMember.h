#pragma once

#include <string>

// One chat-room member as the online list needs it: taken from the chat room's
// member records by the player window.
struct OnlineMember {
    std::string account_id;  // the member's chat-room account
    std::string nick;        // shown as the row's name (UTF-8)
    int online_state = 0;    // 0 offline; any other value online
};
