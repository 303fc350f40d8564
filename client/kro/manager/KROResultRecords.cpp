/*
 * Keeps a mutex-guarded set of heap records for pending library completions; whichever of Take or
 * DropAll reaches a record first removes it from the set and deletes it.
 */
#include "KROResultRecords.h"

#include <utility>

void KROResultRecord::Deliver(KROModule module, int32_t code, const std::string& desc) const
{
    if (callback)
        callback(module, code, desc);
}

KROResultRecords& KROResultRecords::Process()
{
    static KROResultRecords* const records = new KROResultRecords;
    return *records;
}

KROResultRecord* KROResultRecords::Make(KROManagerImpl* manager, KROCallback callback, std::uint64_t joinSerial)
{
    auto* record = new KROResultRecord{manager, std::move(callback), joinSerial};
    std::lock_guard<std::mutex> lock(mutex_);
    outstanding_.insert(record);
    return record;
}

std::unique_ptr<KROResultRecord> KROResultRecords::Take(void* userData)
{
    auto* record = static_cast<KROResultRecord*>(userData);
    std::lock_guard<std::mutex> lock(mutex_);
    // A record already taken or dropped is no longer in the set, so a later Take returns null
    // instead of owning it twice.
    if (outstanding_.erase(record) == 0)
        return nullptr;
    return std::unique_ptr<KROResultRecord>(record);
}

void KROResultRecords::DropAll()
{
    std::unordered_set<KROResultRecord*> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Deletion happens outside the lock; records made after the swap stay outstanding.
        dropped.swap(outstanding_);
    }
    for (KROResultRecord* record : dropped)
        delete record;
}
