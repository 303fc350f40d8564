#include "SlatrixImChannel.h"

#include "NuvixKeys.h"
#include "SlatrixEngine.h"
#include "SlatrixImMessages.h"

#include <dlfcn.h>

namespace {

using namespace nuvix_keys;

void IgnoreCompletion(int32_t, const char*, const char*, void*)
{
}

}  // namespace

SlatrixImChannel::SlatrixImChannel(const Library& library, const std::string& ownUserId, uint32_t classId,
                                   Receiver* receiver)
    : receiver_(receiver)
{
    module_ = dlopen(library.soname.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!module_ && !library.folder.empty())
        module_ = dlopen((library.folder + "/" + library.soname).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module_)
        return;
    version_ = dlsym(module_, "ZOLGetSDKVersion");
    if (!version_)
        return;
    addReceiver_ = reinterpret_cast<AddReceiverFunction>(dlsym(module_, "ZOLAddRecvNewMsgCallback"));
    if (!addReceiver_)
        return;
    removeReceiver_ = reinterpret_cast<RemoveReceiverFunction>(dlsym(module_, "ZOLRemoveRecvNewMsgCallback"));
    if (!removeReceiver_)
        return;
    send_ = reinterpret_cast<SendFunction>(dlsym(module_, "ZOLMsgSendNewMsg"));
    if (!send_)
        return;
    ownUserId_ = ownUserId;
    groupId_ = std::to_string(classId);
    ready_ = true;
    addReceiver_(&SlatrixImChannel::OnReceived, this);
}

SlatrixImChannel::~SlatrixImChannel()
{
    if (removeReceiver_)
        removeReceiver_(&SlatrixImChannel::OnReceived);
    if (module_)
        dlclose(module_);
}

std::string SlatrixImChannel::MessageJson(const std::string& data)
{
    CefRefPtr<CefDictionaryValue> element = CefDictionaryValue::Create();
    element->SetInt(kElemType, kElemCustom);
    element->SetString(kCustomExt, kExtension);
    element->SetString(kCustomData, data);
    CefRefPtr<CefListValue> elements = CefListValue::Create();
    elements->SetDictionary(0, element);
    CefRefPtr<CefDictionaryValue> message = CefDictionaryValue::Create();
    message->SetList(kElemArray, elements);
    CefRefPtr<CefValue> value = CefValue::Create();
    value->SetDictionary(message);
    return CefWriteJSON(value, engine::JSON_WRITER_DEFAULT).ToString();
}

bool SlatrixImChannel::Send(const std::string& data) const
{
    if (!ready_)
        return false;
    const std::string json = MessageJson(data);
    return send_(groupId_.c_str(), kConvGroup, json.c_str(), &IgnoreCompletion, const_cast<SlatrixImChannel*>(this)) ==
           0;
}

void SlatrixImChannel::OnReceived(const char* jsonMessageArray, void* userData)
{
    if (userData)
        static_cast<SlatrixImChannel*>(userData)->Receive(jsonMessageArray);
}

void SlatrixImChannel::Receive(const char* jsonMessageArray)
{
    if (!jsonMessageArray || !ready_)
        return;
    for (const std::string& data : slatrix::BoardSyncData(jsonMessageArray, groupId_, ownUserId_))
        Deliver(data);
}

void SlatrixImChannel::Deliver(const std::string& data)
{
    std::lock_guard<std::mutex> lock(receiverMutex_);
    if (receiver_)
        receiver_->TakeSyncData(data);
}

void SlatrixImChannel::Detach()
{
    std::lock_guard<std::mutex> lock(receiverMutex_);
    receiver_ = nullptr;
}
