/*
 * Vector-backed text list; Get returns a pointer into the stored text, an empty literal past the
 * end, and Release deletes the object.
 */
#include "SlatrixListImpl.h"

#include <utility>

SlatrixListImpl::SlatrixListImpl(std::vector<std::string> items) : items_(std::move(items))
{
}

void SlatrixListImpl::Append(std::string item)
{
    items_.push_back(std::move(item));
}

uint32_t SlatrixListImpl::GetCount()
{
    return static_cast<uint32_t>(items_.size());
}

const char* SlatrixListImpl::Get(uint32_t index)
{
    if (index >= items_.size())
        return "";
    return items_[index].c_str();
}

void SlatrixListImpl::Release()
{
    delete this;
}
