#pragma once

#include <cstddef>
#include <vector>

#include "engine/CefBaseRefCounted.h"
#include "engine/CefRefPtr.h"
#include "engine/CefString.h"

namespace engine {

// The items of a context menu: command ids with labels, and separators
// (command id -1). Edited by CefContextMenuHandler::OnBeforeContextMenu; an
// empty model shows no menu.
class CefMenuModel : public virtual CefBaseRefCounted {
public:
    static constexpr int kSeparatorId = -1;

    static CefRefPtr<CefMenuModel> Create() { return new CefMenuModel(); }

    bool Clear()
    {
        items_.clear();
        return true;
    }
    size_t GetCount() const { return items_.size(); }
    bool AddItem(int command_id, const CefString& label)
    {
        items_.push_back({command_id, label});
        return true;
    }
    bool AddSeparator()
    {
        items_.push_back({kSeparatorId, CefString()});
        return true;
    }
    // -1 outside the model.
    int GetCommandIdAt(size_t index) const { return index < items_.size() ? items_[index].command_id : -1; }
    CefString GetLabelAt(size_t index) const { return index < items_.size() ? items_[index].label : CefString(); }
    // Removes the first item with the command id; false when there is none.
    bool Remove(int command_id)
    {
        for (auto it = items_.begin(); it != items_.end(); ++it) {
            if (it->command_id == command_id) {
                items_.erase(it);
                return true;
            }
        }
        return false;
    }

private:
    CefMenuModel() = default;
    struct Item {
        int command_id;
        CefString label;
    };
    std::vector<Item> items_;

    IMPLEMENT_REFCOUNTING(CefMenuModel);
};

}  // namespace engine
