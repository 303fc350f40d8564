/*
 * Stores board entries by value and returns views whose string pointers stay valid only until the
 * list next changes or is destroyed.
 */
#include "SlatrixBoardInfoListImpl.h"

#include <utility>

void SlatrixBoardInfoListImpl::Append(Item item)
{
    items_.push_back(std::move(item));
}

uint32_t SlatrixBoardInfoListImpl::GetCount()
{
    return static_cast<uint32_t>(items_.size());
}

SlatrixBoardInfo SlatrixBoardInfoListImpl::Get(uint32_t index)
{
    // An index past the end gives null strings and a zero colour.
    if (index >= items_.size())
        return SlatrixBoardInfo{nullptr, nullptr, {0, 0, 0, 0}};
    const Item& item = items_[index];
    return SlatrixBoardInfo{item.boardId.c_str(), item.backgroundUrl.c_str(), item.backgroundColor};
}
