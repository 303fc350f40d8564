#pragma once

// The library's own file-info record: what the controller keeps for GetFileInfo and
// what a file-info list holds. The public SlatrixFileInfo points into it.

#include "SlatrixBoardInfoListImpl.h"
#include "SlatrixTypes.h"

#include <string>

class SlatrixFileInfoRecord {
public:
    std::string fid;
    std::string title;
    std::string downloadURL;
    int32_t currentPageIndex = 0;
    int32_t pageCount = 0;
    SlatrixBoardInfoListImpl boardInfoList;

    // The public view; valid while this record lives and is not changed.
    SlatrixFileInfo ToFileInfo();

    // The record of nulls and zeros handed out when there is no answer.
    static SlatrixFileInfo EmptyFileInfo();
};
