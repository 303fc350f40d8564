/*
 * Serves a copied list of (id, name) device pairs by index; the strings it returns stay valid
 * until release deletes the object.
 */
#pragma once

#include "IVYNCDeviceCollection.h"

#include <string>
#include <utility>
#include <vector>

namespace mevoke {

// A snapshot of devices as (id, name) pairs handed to the caller, who releases it.
class MevokeDeviceCollection final : public IVYNCDeviceCollection {
public:
    explicit MevokeDeviceCollection(std::vector<std::pair<std::string, std::string>> devices)
        : devices_(std::move(devices))
    {
    }

    uint32_t getCount() override { return static_cast<uint32_t>(devices_.size()); }
    const char* getDeviceName(uint32_t index) override
    {
        // An index past the end yields an empty string rather than failing.
        return index < devices_.size() ? devices_[index].second.c_str() : "";
    }
    const char* getDevicePID(uint32_t index) override
    {
        return index < devices_.size() ? devices_[index].first.c_str() : "";
    }
    void release() override { delete this; }

private:
    // Being private, the destructor can only run through release.
    ~MevokeDeviceCollection() override = default;

    std::vector<std::pair<std::string, std::string>> devices_;
};

}  // namespace mevoke
