#include "SlatrixImChannel.h"

#include "NuvixKeys.h"
#include "SlatrixEngine.h"
#include "SlatrixImMessages.h"

#include <algorithm>
#include <dlfcn.h>
#include <map>
#include <vector>

namespace {

using namespace nuvix_keys;

void IgnoreCompletion(int32_t, const char*, const char*, void*)
{
}

// The channels of the process on one loaded library. The library keeps one user
// data per receive function, so a second channel registering the function would
// take the first one's place, and the first one's removal would silence the
// second (a class entered again while the last board is still going). The
// function is therefore registered once per library, with that library's list as
// its user data, while the list is not empty; each message array goes to every
// channel on it.
struct LibraryChannels {
    std::vector<SlatrixImChannel*> channels;
};

// Guards every list; held while a message array is handed out, so a channel is
// never taken off its list during a delivery to it.
std::mutex& ChannelsMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Orders the library's registration and removal with a list's first arrival and
// last departure. Never held by a delivery: the library's removal waits for a
// delivery in progress.
std::mutex& RegistrationMutex()
{
    static std::mutex mutex;
    return mutex;
}

// By library handle; an entry stays once made, so the library's user data never
// dangles.
LibraryChannels& ChannelsOf(void* module)
{
    static std::map<void*, LibraryChannels> libraries;
    return libraries[module];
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
    std::lock_guard<std::mutex> registration(RegistrationMutex());
    LibraryChannels* channels = nullptr;
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(ChannelsMutex());
        channels = &ChannelsOf(module_);
        first = channels->channels.empty();
        channels->channels.push_back(this);
    }
    if (first)
        addReceiver_(&SlatrixImChannel::OnReceived, channels);
    registered_ = true;
}

SlatrixImChannel::~SlatrixImChannel()
{
    if (registered_) {
        std::lock_guard<std::mutex> registration(RegistrationMutex());
        bool last = false;
        {
            std::lock_guard<std::mutex> lock(ChannelsMutex());
            std::vector<SlatrixImChannel*>& channels = ChannelsOf(module_).channels;
            channels.erase(std::remove(channels.begin(), channels.end(), this), channels.end());
            last = channels.empty();
        }
        if (last)
            removeReceiver_(&SlatrixImChannel::OnReceived);
    }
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
    if (!userData)
        return;
    std::lock_guard<std::mutex> lock(ChannelsMutex());
    for (SlatrixImChannel* channel : static_cast<LibraryChannels*>(userData)->channels)
        channel->Receive(jsonMessageArray);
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
