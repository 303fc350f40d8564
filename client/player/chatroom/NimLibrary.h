#pragma once

#include "NimSdk.h"

namespace chatroom {

// The chat-room SDK's two libraries, loaded at run time by soname (libnim.so,
// libnim_chatroom.so) and reached through their exported plain functions. Loaded
// once per process and never unloaded (their threads may outlive any one user).
struct NimLibrary {
    // libnim.so
    NimClientInitFn clientInit = nullptr;
    NimClientLoginFn clientLogin = nullptr;
    NimClientLogoutFn clientLogout = nullptr;
    NimClientCleanupFn clientCleanup = nullptr;
    NimClientRegCbFn regDisconnect = nullptr;
    NimClientRegCbFn regMultiSpot = nullptr;
    NimClientRegCbFn regAutoRelogin = nullptr;
    NimPluginChatroomRequestEnterAsyncFn requestEnter = nullptr;
    NimToolGetUuidFn getUuid = nullptr;
    // libnim_chatroom.so
    NimChatroomInitFn roomInit = nullptr;
    NimChatroomEnterFn roomEnter = nullptr;
    NimChatroomExitFn roomExit = nullptr;
    NimChatroomCleanupFn roomCleanup = nullptr;
    NimChatroomSendMsgFn roomSend = nullptr;
    NimChatroomGetMembersOnlineAsyncFn roomMembers = nullptr;
    NimChatroomGetMsgHistoryOnlineAsyncFn roomHistory = nullptr;
    NimChatroomRegEnterCbFn regEnter = nullptr;
    NimChatroomRegExitCbFn regExit = nullptr;
    NimChatroomRegReceiveCbFn regReceive = nullptr;
    NimChatroomRegSendMsgAckCbFn regSendAck = nullptr;
    NimChatroomRegLinkConditionCbFn regLinkCondition = nullptr;
    NimChatroomRegReceiveCbFn regNotification = nullptr;

    bool clientLoaded = false;  // every libnim.so function found
    bool roomLoaded = false;    // every libnim_chatroom.so function found

    // The process's table, loaded on first use; missing parts are logged once.
    static const NimLibrary& Get();
};

}  // namespace chatroom
