/*
 * Builds the public view pointing into this record's strings and board list, or the all-null view.
 */
#include "SlatrixFileInfoRecord.h"

SlatrixFileInfo SlatrixFileInfoRecord::ToFileInfo()
{
    return SlatrixFileInfo{fid.c_str(),      title.c_str(), downloadURL.c_str(),
                           currentPageIndex, pageCount,     &boardInfoList};
}

SlatrixFileInfo SlatrixFileInfoRecord::EmptyFileInfo()
{
    return SlatrixFileInfo{nullptr, nullptr, nullptr, 0, 0, nullptr};
}
