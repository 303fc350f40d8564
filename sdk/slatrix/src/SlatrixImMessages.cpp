/*
 * Filters a message array from the IM library down to the board's custom-element payloads. It
 * parses the JSON and keeps messages of the given group that were not sent by the given own user.
 * From those it collects the data text of each custom element carrying the board extension. A
 * shape mismatch skips only that entry, so one bad message never drops the rest.
 */
#include "SlatrixImMessages.h"

#include "NuvixKeys.h"
#include "SlatrixEngine.h"

namespace slatrix {

namespace {

using namespace nuvix_keys;

constexpr const char* kBoardExtension = "QVWhiteBoardExt";

// The text of key in dict, when it is there as a text.
bool TextMember(const CefRefPtr<CefDictionaryValue>& dict, const char* key, std::string& text)
{
    // Checks the type before reading, so a number or a missing key counts as absent rather than
    // being converted.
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
        // Both the conversation id and the sender must be present as texts; messages from the own
        // user are dropped here.
        if (!TextMember(message, kConvId, convId) || convId != groupId)
            continue;
        if (!TextMember(message, kSender, sender) || sender == ownUserId)
            continue;
        if (!message->HasKey(kElemArray) || message->GetType(kElemArray) != engine::VTYPE_LIST)
            continue;
        CefRefPtr<CefListValue> elements = message->GetList(kElemArray);
        for (size_t j = 0; j < elements->GetSize(); ++j) {
            if (elements->GetType(j) != engine::VTYPE_DICTIONARY)
                continue;
            CefRefPtr<CefDictionaryValue> element = elements->GetDictionary(j);
            if (!element->HasKey(kElemType) || element->GetType(kElemType) != engine::VTYPE_INT ||
                element->GetInt(kElemType) != kElemCustom)
                continue;
            std::string extension;
            if (!TextMember(element, kCustomExt, extension) || extension != kBoardExtension)
                continue;
            std::string data;
            // A missing data key keeps the empty text and still yields an element; a data value of
            // another type skips the element.
            if (element->HasKey(kCustomData) && !TextMember(element, kCustomData, data))
                continue;
            found.push_back(data);
        }
    }
    return found;
}

}  // namespace slatrix
