#pragma once

// The boards of one file, held by value inside a file-info record; it lives and dies
// with that record (the public interface has no Release).

#include "SlatrixTypes.h"

#include <string>
#include <vector>

class SlatrixBoardInfoListImpl : public SlatrixBoardInfoList {
public:
    struct Item {
        std::string boardId;
        std::string backgroundUrl;
        SlatrixColor backgroundColor = {0, 0, 0, 0};
    };

    SlatrixBoardInfoListImpl() = default;
    SlatrixBoardInfoListImpl(const SlatrixBoardInfoListImpl&) = default;
    SlatrixBoardInfoListImpl& operator=(const SlatrixBoardInfoListImpl&) = default;
    ~SlatrixBoardInfoListImpl() override = default;

    void Clear() { items_.clear(); }
    void Append(Item item);
    const std::vector<Item>& Items() const { return items_; }

    uint32_t GetCount() override;
    SlatrixBoardInfo Get(uint32_t index) override;

private:
    std::vector<Item> items_;
};
