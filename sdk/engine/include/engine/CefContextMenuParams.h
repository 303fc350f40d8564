#pragma once

#include "engine/CefBaseRefCounted.h"
#include "engine/CefRefPtr.h"
#include "engine/CefString.h"
#include "engine/CefTypes.h"

namespace engine {

// Where and on what a context menu was asked for.
class CefContextMenuParams : public virtual CefBaseRefCounted {
public:
    CefContextMenuParams(int x, int y, int type_flags, const CefString& link_url, const CefString& selection_text)
        : x_(x),
          y_(y),
          type_flags_(type_flags),
          link_url_(link_url),
          selection_text_(selection_text)
    {
    }

    // Position in view coordinates.
    int GetXCoord() const { return x_; }
    int GetYCoord() const { return y_; }
    // cef_context_menu_type_flags_t bits; CM_TYPEFLAG_PAGE is always set for a
    // click on a page.
    int GetTypeFlags() const { return type_flags_; }
    CefString GetLinkUrl() const { return link_url_; }
    CefString GetSelectionText() const { return selection_text_; }

private:
    int x_;
    int y_;
    int type_flags_;
    CefString link_url_;
    CefString selection_text_;

    IMPLEMENT_REFCOUNTING(CefContextMenuParams);
};

}  // namespace engine
