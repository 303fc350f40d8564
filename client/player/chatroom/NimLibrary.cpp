/*
 * Loads the chat-room SDK's two shared libraries with dlopen and fills a NimLibrary table with
 * their exported functions via dlsym. Load opens each library, resolves all of its functions, and
 * records for each library whether the library and every function were found. Failures are logged,
 * not thrown. Get builds the table once per process and returns that same instance afterwards.
 */
#include "NimLibrary.h"

#include <QDebug>
#include <QLoggingCategory>

#include <dlfcn.h>

namespace chatroom {

namespace {

Q_LOGGING_CATEGORY(lcNimLibrary, "classvue.player.chatroom")

template <typename Fn>
bool Resolve(void* handle, const char* name, Fn& target)
{
    // With no handle, the target is only cleared and nothing is logged, since Open has already
    // logged the failed load.
    target = handle != nullptr ? reinterpret_cast<Fn>(dlsym(handle, name)) : nullptr;
    if (target == nullptr && handle != nullptr)
        qCWarning(lcNimLibrary) << "chat-room SDK function missing:" << name;
    return target != nullptr;
}

void* Open(const char* soname)
{
    // RTLD_NOW resolves the library's undefined symbols at load time, so a broken library fails
    // here. RTLD_LOCAL keeps its symbols out of the global lookup scope.
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        qCWarning(lcNimLibrary) << "chat-room SDK library not loaded:" << soname << dlerror();
    return handle;
}

NimLibrary Load()
{
    NimLibrary lib;
    void* client = Open("libnim.so");
    bool ok = client != nullptr;
    // Resolve is placed before "&& ok" so that short-circuiting never skips it: after an earlier
    // failure, every function is still looked up and each missing one logged.
    ok = Resolve(client, "nim_client_init", lib.clientInit) && ok;
    ok = Resolve(client, "nim_client_login", lib.clientLogin) && ok;
    ok = Resolve(client, "nim_client_logout", lib.clientLogout) && ok;
    ok = Resolve(client, "nim_client_cleanup", lib.clientCleanup) && ok;
    ok = Resolve(client, "nim_client_reg_disconnect_cb", lib.regDisconnect) && ok;
    ok = Resolve(client, "nim_client_reg_multispot_login_notify_cb", lib.regMultiSpot) && ok;
    ok = Resolve(client, "nim_client_reg_auto_relogin_cb", lib.regAutoRelogin) && ok;
    ok = Resolve(client, "nim_plugin_chatroom_request_enter_async", lib.requestEnter) && ok;
    ok = Resolve(client, "nim_tool_get_uuid", lib.getUuid) && ok;
    lib.clientLoaded = ok;

    void* room = Open("libnim_chatroom.so");
    ok = room != nullptr;
    ok = Resolve(room, "nim_chatroom_init", lib.roomInit) && ok;
    ok = Resolve(room, "nim_chatroom_enter", lib.roomEnter) && ok;
    ok = Resolve(room, "nim_chatroom_exit", lib.roomExit) && ok;
    ok = Resolve(room, "nim_chatroom_cleanup", lib.roomCleanup) && ok;
    ok = Resolve(room, "nim_chatroom_send_msg", lib.roomSend) && ok;
    ok = Resolve(room, "nim_chatroom_get_members_online_async", lib.roomMembers) && ok;
    ok = Resolve(room, "nim_chatroom_get_msg_history_online_async", lib.roomHistory) && ok;
    ok = Resolve(room, "nim_chatroom_reg_enter_cb", lib.regEnter) && ok;
    ok = Resolve(room, "nim_chatroom_reg_exit_cb", lib.regExit) && ok;
    ok = Resolve(room, "nim_chatroom_reg_receive_msg_cb", lib.regReceive) && ok;
    ok = Resolve(room, "nim_chatroom_reg_send_msg_ack_cb", lib.regSendAck) && ok;
    ok = Resolve(room, "nim_chatroom_reg_link_condition_cb", lib.regLinkCondition) && ok;
    ok = Resolve(room, "nim_chatroom_reg_receive_notification_cb", lib.regNotification) && ok;
    lib.roomLoaded = ok;
    return lib;
}

}  // namespace

const NimLibrary& NimLibrary::Get()
{
    // A function-local static is initialised once, thread-safely, on the first call; the library
    // handles are never closed.
    static const NimLibrary library = Load();
    return library;
}

}  // namespace chatroom
