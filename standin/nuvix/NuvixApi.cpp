// The exported C functions of libnuvix.so; each hands over to the one NuvixCore.

#include "NuvixApi.h"

#include "NuvixCore.h"
#include "wire/ClassroomCodes.h"
#include "wire/Wire.h"

namespace {

namespace codes = classroom::codes;
namespace wire = classroom::wire;

// Every export below goes through the one process-wide NuvixCore, so all of them share its state
// and its lock.
nuvix::NuvixCore& Core()
{
    return nuvix::NuvixCore::Instance();
}

// Builds {"group_id": id}; every caller rejects a null id before calling it.
Json::Value GroupBody(const char* groupId)
{
    Json::Value body(Json::objectValue);
    body["group_id"] = groupId;
    return body;
}

}  // namespace

extern "C" {

// A string literal has static storage, so the returned pointer stays valid for the life of the
// library.
const char* ZOLGetSDKVersion(void)
{
    return "1.3.1-classroom";
}

int32_t ZOLInit(uint64_t sdk_app_id, const char* json_sdk_config)
{
    return Core().Init(sdk_app_id, json_sdk_config);
}

int32_t ZOLUninit(void)
{
    return Core().Uninit();
}

int32_t ZOLSetConfig(const char* json_config, ZOLCommCallback cb, void* user_data)
{
    return Core().SetConfig(json_config, cb, user_data);
}

int32_t ZOLLogin(const char* user_id, const char* user_sig, ZOLCommCallback cb, void* user_data)
{
    return Core().Login(user_id, user_sig, cb, user_data);
}

int32_t ZOLLogout(ZOLCommCallback cb, void* user_data)
{
    return Core().Logout(cb, user_data);
}

// A null or non-object text is refused with kInvalidParameter before the core is reached;
// otherwise the object is sent as {"param": ...} under "group_create". The return value is only
// the core's immediate code, and the outcome comes later through cb.
int32_t ZOLGroupCreate(const char* json_group_create_param, ZOLCommCallback cb, void* user_data)
{
    Json::Value param;
    if (json_group_create_param == nullptr || !wire::ParseObject(json_group_create_param, param))
        return codes::kInvalidParameter;
    Json::Value body(Json::objectValue);
    body["param"] = param;
    return Core().Request("group_create", body, cb, user_data);
}

int32_t ZOLGroupDelete(const char* group_id, ZOLCommCallback cb, void* user_data)
{
    if (group_id == nullptr)
        return codes::kInvalidParameter;
    return Core().Request("group_delete", GroupBody(group_id), cb, user_data);
}

// hello_msg is optional: when it is null the key is simply left out of the body.
int32_t ZOLGroupJoin(const char* group_id, const char* hello_msg, ZOLCommCallback cb, void* user_data)
{
    if (group_id == nullptr)
        return codes::kInvalidParameter;
    Json::Value body = GroupBody(group_id);
    if (hello_msg != nullptr)
        body["hello_msg"] = hello_msg;
    return Core().Request("group_join", body, cb, user_data);
}

int32_t ZOLGroupQuit(const char* group_id, ZOLCommCallback cb, void* user_data)
{
    if (group_id == nullptr)
        return codes::kInvalidParameter;
    return Core().Request("group_quit", GroupBody(group_id), cb, user_data);
}

// Refused unless the conversation id is non-empty, the type is C2C or group, and the message text
// parses as a JSON object. For example, conv_id "" returns kInvalidParameter without contacting
// the core. The type travels in the body as a plain int.
int32_t ZOLMsgSendNewMsg(const char* conv_id, enum ZOLConvType conv_type, const char* json_msg_param,
                         ZOLCommCallback cb, void* user_data)
{
    Json::Value message;
    if (conv_id == nullptr || *conv_id == '\0' || (conv_type != kZOLConv_C2C && conv_type != kZOLConv_Group) ||
        json_msg_param == nullptr || !wire::ParseObject(json_msg_param, message))
        return codes::kInvalidParameter;
    Json::Value body(Json::objectValue);
    body["conv_id"] = conv_id;
    body["conv_type"] = static_cast<int>(conv_type);
    body["message"] = message;
    return Core().Request("msg_send", body, cb, user_data);
}

// The core keys receivers by callback pointer, so adding the same callback again only replaces its
// user data.
int32_t ZOLAddRecvNewMsgCallback(ZOLRecvNewMsgCallback cb, void* user_data)
{
    return Core().AddReceiver(cb, user_data);
}

// Matching is by callback alone, and an unknown callback still returns kOk.
int32_t ZOLRemoveRecvNewMsgCallback(ZOLRecvNewMsgCallback cb)
{
    return Core().RemoveReceiver(cb);
}

int32_t ZOLSetKickedOfflineCallback(ZOLKickedOfflineCallback cb, void* user_data)
{
    return Core().SetKickedOffline(cb, user_data);
}

int32_t ZOLSetUserSigExpiredCallback(ZOLUserSigExpiredCallback cb, void* user_data)
{
    return Core().SetUserSigExpired(cb, user_data);
}

}  // extern "C"
