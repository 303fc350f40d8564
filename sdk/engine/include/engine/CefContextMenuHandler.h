#pragma once

#include "engine/CefBaseRefCounted.h"
#include "engine/CefBrowser.h"
#include "engine/CefContextMenuParams.h"
#include "engine/CefFrame.h"
#include "engine/CefMenuModel.h"
#include "engine/CefRefPtr.h"

namespace engine {

// Context menus of the page, on the UI thread. The model arrives with the
// default items for what was clicked (page: Back, Forward, Reload, View source;
// selection: Copy; editable field: Undo, Redo, Cut, Copy, Paste, Select all).
class CefContextMenuHandler : public virtual CefBaseRefCounted {
public:
    // Edit the model; an empty model shows no menu.
    virtual void OnBeforeContextMenu(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                     CefRefPtr<CefContextMenuParams> params, CefRefPtr<CefMenuModel> model)
    {
        (void)browser;
        (void)frame;
        (void)params;
        (void)model;
    }
    // An item was chosen. Return true when handled; false runs the default
    // command of a default item (and nothing for other ids).
    virtual bool OnContextMenuCommand(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                      CefRefPtr<CefContextMenuParams> params, int command_id, int event_flags)
    {
        (void)browser;
        (void)frame;
        (void)params;
        (void)command_id;
        (void)event_flags;
        return false;
    }
};

}  // namespace engine
