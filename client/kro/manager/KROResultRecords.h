#pragma once

// The asynchronous result records of the classroom manager: one per library call
// that completes later, passed as the call's user data. A record is freed exactly
// once: by its completion (Take), by the manager at once when the library refused
// the call, or by DropAll when the library has dropped every outstanding
// completion (after ZOLUninit) or the manager is destroyed. Thread-safe.
//
// The registry itself is never destroyed, so a completion that comes after the
// manager is gone (a host that exits without Uninit) finds its record no longer
// outstanding and does nothing.

#include "KROTypes.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_set>

class KROManagerImpl;

struct KROResultRecord {
    KROManagerImpl* manager = nullptr;
    KROCallback callback;
    std::uint64_t joinSerial = 0;  // group joins only: the join this result belongs to

    // Calls the callback, if any, with (module, code, desc).
    void Deliver(KROModule module, int32_t code, const std::string& desc) const;
};

class KROResultRecords {
public:
    static KROResultRecords& Process();

    // A new outstanding record; pass it as user data, then Take it back.
    KROResultRecord* Make(KROManagerImpl* manager, KROCallback callback, std::uint64_t joinSerial = 0);
    // The record back from the library (its completion, or the call was refused);
    // null when it is no longer outstanding.
    std::unique_ptr<KROResultRecord> Take(void* userData);
    // Frees every outstanding record without delivering it.
    void DropAll();

private:
    std::mutex mutex_;
    std::unordered_set<KROResultRecord*> outstanding_;
};
