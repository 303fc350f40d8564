#pragma once

// The library's list of UTF-8 texts (board ids). Lists given to a getter's caller
// are freed by its Release; lists passed to callbacks are owned by the library.

#include "SlatrixTypes.h"

#include <string>
#include <vector>

class SlatrixListImpl : public SlatrixList {
public:
    SlatrixListImpl() = default;
    explicit SlatrixListImpl(std::vector<std::string> items);
    ~SlatrixListImpl() override = default;

    void Append(std::string item);
    const std::vector<std::string>& Items() const { return items_; }

    uint32_t GetCount() override;
    const char* Get(uint32_t index) override;
    void Release() override;

private:
    std::vector<std::string> items_;
};
