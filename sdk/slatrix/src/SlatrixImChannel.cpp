#include "SlatrixImChannel.h"

#include "SlatrixEngine.h"

#include <dlfcn.h>

namespace {

constexpr int kGroupConversation = 2;
constexpr int kCustomElement = 3;

void IgnoreCompletion(int32_t, const char*, const char*, void*) {}

// The text of key in dict, when it is there as a text.
bool TextMember(const CefRefPtr<CefDictionaryValue>& dict, const char* key, std::string& text)
{
    if (!dict->HasKey(key) || dict->GetType(key) != engine::VTYPE_STRING)
        return false;
    text = dict->GetString(key).ToString();
    return true;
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
    element->SetInt("elem_type", kCustomElement);
    element->SetString("custom_elem_ext", kExtension);
    element->SetString("custom_elem_data", data);
    CefRefPtr<CefListValue> elements = CefListValue::Create();
    elements->SetDictionary(0, element);
    CefRefPtr<CefDictionaryValue> message = CefDictionaryValue::Create();
    message->SetList("message_elem_array", elements);
    CefRefPtr<CefValue> value = CefValue::Create();
    value->SetDictionary(message);
    return CefWriteJSON(value, engine::JSON_WRITER_DEFAULT).ToString();
}

bool SlatrixImChannel::Send(const std::string& data) const
{
    if (!ready_)
        return false;
    const std::string json = MessageJson(data);
    return send_(groupId_.c_str(), kGroupConversation, json.c_str(), &IgnoreCompletion,
                 const_cast<SlatrixImChannel*>(this)) == 0;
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
    CefRefPtr<CefValue> parsed = CefParseJSON(CefString(jsonMessageArray), engine::JSON_PARSER_RFC);
    if (!parsed || parsed->GetType() != engine::VTYPE_LIST)
        return;
    CefRefPtr<CefListValue> messages = parsed->GetList();
    for (size_t i = 0; i < messages->GetSize(); ++i) {
        if (messages->GetType(i) != engine::VTYPE_DICTIONARY)
            continue;
        CefRefPtr<CefDictionaryValue> message = messages->GetDictionary(i);
        std::string convId;
        std::string sender;
        if (!TextMember(message, "message_conv_id", convId) || convId != groupId_)
            continue;
        if (!TextMember(message, "message_sender", sender) || sender == ownUserId_)
            continue;
        if (!message->HasKey("message_elem_array") || message->GetType("message_elem_array") != engine::VTYPE_LIST)
            continue;
        CefRefPtr<CefListValue> elements = message->GetList("message_elem_array");
        for (size_t j = 0; j < elements->GetSize(); ++j) {
            if (elements->GetType(j) != engine::VTYPE_DICTIONARY)
                continue;
            CefRefPtr<CefDictionaryValue> element = elements->GetDictionary(j);
            if (!element->HasKey("elem_type") || element->GetType("elem_type") != engine::VTYPE_INT
                || element->GetInt("elem_type") != kCustomElement)
                continue;
            std::string extension;
            if (!TextMember(element, "custom_elem_ext", extension) || extension != kExtension)
                continue;
            std::string data;
            if (element->HasKey("custom_elem_data") && !TextMember(element, "custom_elem_data", data))
                continue;
            Deliver(data);
        }
    }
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
