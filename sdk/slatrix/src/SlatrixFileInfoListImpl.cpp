/*
 * Stores file-info records and hands out public views into them; an out-of-range index gets the
 * all-null view, and Release deletes the object.
 */
#include "SlatrixFileInfoListImpl.h"

#include <utility>

void SlatrixFileInfoListImpl::Append(SlatrixFileInfoRecord record)
{
    records_.push_back(std::move(record));
}

uint32_t SlatrixFileInfoListImpl::GetCount()
{
    return static_cast<uint32_t>(records_.size());
}

SlatrixFileInfo SlatrixFileInfoListImpl::Get(uint32_t index)
{
    if (index >= records_.size())
        return SlatrixFileInfoRecord::EmptyFileInfo();
    return records_[index].ToFileInfo();
}

void SlatrixFileInfoListImpl::Release()
{
    delete this;
}
