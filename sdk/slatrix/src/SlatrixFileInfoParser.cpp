/*
 * Copies the typed fields of a page's file-info dictionary into a record, replacing every field
 * and rebuilding its board list from the board entries.
 */
#include "SlatrixFileInfoParser.h"

#include "SlatrixColorText.h"

namespace slatrix {

namespace {

// A missing key or a value of another type gives an empty text, so one malformed field never fails
// the whole record.
std::string TextOf(const CefRefPtr<CefDictionaryValue>& dictionary, const char* key)
{
    if (dictionary->GetType(key) != engine::VTYPE_STRING)
        return std::string();
    return dictionary->GetString(key).ToString();
}

// A missing or non-integer value, a double included, reads as 0.
int32_t IntOf(const CefRefPtr<CefDictionaryValue>& dictionary, const char* key)
{
    if (dictionary->GetType(key) != engine::VTYPE_INT)
        return 0;
    return dictionary->GetInt(key);
}

}  // namespace

void ParseFileInfo(CefRefPtr<CefDictionaryValue> dictionary, SlatrixFileInfoRecord* record)
{
    if (!record)
        return;
    // A null dictionary resets the record to its defaults, so no field from an earlier parse
    // survives.
    if (!dictionary) {
        *record = SlatrixFileInfoRecord();
        return;
    }
    record->fid = TextOf(dictionary, "fid");
    record->title = TextOf(dictionary, "title");
    record->downloadURL = TextOf(dictionary, "downloadURL");
    record->currentPageIndex = IntOf(dictionary, "currentPageIndex");
    record->pageCount = IntOf(dictionary, "pageCount");
    // Cleared before the type check, so a missing or non-list boardInfoList leaves no boards from
    // a previous parse in a reused record.
    record->boardInfoList.Clear();
    if (dictionary->GetType("boardInfoList") != engine::VTYPE_LIST)
        return;
    CefRefPtr<CefListValue> boards = dictionary->GetList("boardInfoList");
    for (size_t i = 0; boards && i < boards->GetSize(); ++i) {
        // Every element gives one board; one that is not a dictionary gives an
        // empty board, so the indices still match the page's pages.
        CefRefPtr<CefDictionaryValue> board =
            boards->GetType(i) == engine::VTYPE_DICTIONARY ? boards->GetDictionary(i) : nullptr;
        SlatrixBoardInfoListImpl::Item item;
        if (board) {
            item.boardId = TextOf(board, "boardId");
            item.backgroundUrl = TextOf(board, "backgroundUrl");
            // A missing colour key passes an empty text to the colour parser.
            item.backgroundColor = ParseColorText(TextOf(board, "backgroundColor"));
        }
        record->boardInfoList.Append(std::move(item));
    }
}

}  // namespace slatrix
