#pragma once

// Reading the board page's file-info dictionaries into the library's records.

#include "SlatrixEngine.h"
#include "SlatrixFileInfoRecord.h"

namespace slatrix {

// Fills record from the dictionary: "fid", "title", "downloadURL" as texts,
// "currentPageIndex", "pageCount" as integers, then empties the board list and
// refills it from "boardInfoList" in order ("boardId", "backgroundUrl" as texts,
// "backgroundColor" as a colour text). A missing key or a value of another type
// gives "", 0 or no element; a null dictionary gives an empty record.
void ParseFileInfo(CefRefPtr<CefDictionaryValue> dictionary, SlatrixFileInfoRecord* record);

}  // namespace slatrix
