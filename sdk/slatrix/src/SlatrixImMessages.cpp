#include "SlatrixImMessages.h"

#include "SlatrixEngine.h"

namespace slatrix {

namespace {

constexpr int kCustomElement = 3;
constexpr const char* kBoardExtension = "QVWhiteBoardExt";

// The text of key in dict, when it is there as a text.
bool TextMember(const CefRefPtr<CefDictionaryValue>& dict, const char* key, std::string& text)
{
    if (!dict->HasKey(key) || dict->GetType(key) != engine::VTYPE_STRING)
        return false;
    text = dict->GetString(key).ToString();
    return true;
}

}  // namespace

std::vector<std::string> BoardSyncData(const std::string& jsonMessageArray, const std::string& groupId,
                                       const std::string& ownUserId)
{
    std::vector<std::string> found;
    CefRefPtr<CefValue> parsed = CefParseJSON(CefString(jsonMessageArray), engine::JSON_PARSER_RFC);
    if (!parsed || parsed->GetType() != engine::VTYPE_LIST)
        return found;
    CefRefPtr<CefListValue> messages = parsed->GetList();
    for (size_t i = 0; i < messages->GetSize(); ++i) {
        if (messages->GetType(i) != engine::VTYPE_DICTIONARY)
            continue;
        CefRefPtr<CefDictionaryValue> message = messages->GetDictionary(i);
        std::string convId;
        std::string sender;
        if (!TextMember(message, "message_conv_id", convId) || convId != groupId)
            continue;
        if (!TextMember(message, "message_sender", sender) || sender == ownUserId)
            continue;
        if (!message->HasKey("message_elem_array") || message->GetType("message_elem_array") != engine::VTYPE_LIST)
            continue;
        CefRefPtr<CefListValue> elements = message->GetList("message_elem_array");
        for (size_t j = 0; j < elements->GetSize(); ++j) {
            if (elements->GetType(j) != engine::VTYPE_DICTIONARY)
                continue;
            CefRefPtr<CefDictionaryValue> element = elements->GetDictionary(j);
            if (!element->HasKey("elem_type") || element->GetType("elem_type") != engine::VTYPE_INT ||
                element->GetInt("elem_type") != kCustomElement)
                continue;
            std::string extension;
            if (!TextMember(element, "custom_elem_ext", extension) || extension != kBoardExtension)
                continue;
            std::string data;
            if (element->HasKey("custom_elem_data") && !TextMember(element, "custom_elem_data", data))
                continue;
            found.push_back(data);
        }
    }
    return found;
}

}  // namespace slatrix
