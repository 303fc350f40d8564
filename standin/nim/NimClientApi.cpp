// The exported functions of libnim.so.
#include "NimClient.h"

#include <random>
#include <string>

// NIM_API gives each function C linkage and default visibility, so it is exported from the shared
// library under its plain name even when the rest of the build hides symbols.
#define NIM_API extern "C" __attribute__((visibility("default")))

using nim_standin::NimClient;

// The install folder is ignored; the result is whatever the singleton's Init returns for the data
// folder and configuration text.
NIM_API bool nim_client_init(const char* app_data_dir, const char* /*app_install_dir*/, const char* config_json)
{
    return NimClient::Instance().Init(app_data_dir, config_json);
}

NIM_API void nim_client_login(const char* app_key, const char* account, const char* token,
                              const char* /*json_extension*/, NimJsonCallback cb, const void* user_data)
{
    NimClient::Instance().Login(app_key, account, token, cb, user_data);
}

NIM_API void nim_client_logout(int /*logout_type*/, const char* /*json_extension*/, NimJsonCallback cb,
                               const void* user_data)
{
    NimClient::Instance().Logout(cb, user_data);
}

NIM_API void nim_client_cleanup(const char* /*json_extension*/)
{
    NimClient::Instance().Cleanup();
}

NIM_API void nim_client_reg_disconnect_cb(const char* /*json_extension*/, NimJsonCallback cb, const void* user_data)
{
    NimClient::Instance().RegDisconnect(cb, user_data);
}

NIM_API void nim_client_reg_multispot_login_notify_cb(const char* /*json_extension*/, NimJsonCallback cb,
                                                      const void* user_data)
{
    NimClient::Instance().RegMultiSpot(cb, user_data);
}

NIM_API void nim_client_reg_auto_relogin_cb(const char* /*json_extension*/, NimJsonCallback cb, const void* user_data)
{
    NimClient::Instance().RegAutoRelogin(cb, user_data);
}

NIM_API void nim_plugin_chatroom_request_enter_async(std::int64_t room_id, const char* /*json_extension*/,
                                                     NimEnterTokenCallback cb, const void* user_data)
{
    NimClient::Instance().RequestEnterToken(room_id, cb, user_data);
}

NIM_API const char* nim_tool_get_uuid()
{
    // The generator is seeded once per thread, and the text is thread_local, so the returned
    // pointer stays valid until this thread calls again and other threads never overwrite it.
    thread_local std::mt19937_64 generator{std::random_device{}()};
    thread_local std::string text;
    static const char digits[] = "0123456789abcdef";
    text.clear();
    // Thirty-two hex digits, with a dash pushed before the digits at positions 8, 12, 16 and 20,
    // give the 8-4-4-4-12 layout of 36 characters.
    for (int i = 0; i < 32; ++i) {
        if (i == 8 || i == 12 || i == 16 || i == 20)
            text.push_back('-');
        // The low four bits of each 64-bit draw pick one of the sixteen digits.
        text.push_back(digits[generator() & 15]);
    }
    return text.c_str();
}
