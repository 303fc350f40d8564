#pragma once

// A list of file-info records returned by GetFileInfoList; the caller frees it with
// Release.

#include "SlatrixFileInfoRecord.h"
#include "SlatrixTypes.h"

#include <deque>

class SlatrixFileInfoListImpl : public SlatrixFileInfoList {
public:
    SlatrixFileInfoListImpl() = default;
    ~SlatrixFileInfoListImpl() override = default;
    SlatrixFileInfoListImpl(const SlatrixFileInfoListImpl&) = delete;
    SlatrixFileInfoListImpl& operator=(const SlatrixFileInfoListImpl&) = delete;

    // Adds a record; records already handed out stay where they are.
    void Append(SlatrixFileInfoRecord record);

    uint32_t GetCount() override;
    SlatrixFileInfo Get(uint32_t index) override;
    void Release() override;

private:
    // A deque keeps every record in place as the list grows, so pointers handed
    // out by Get stay valid.
    std::deque<SlatrixFileInfoRecord> records_;
};
