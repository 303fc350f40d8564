#include "SlatrixControllerImpl.h"

#include "ScopeTrace.h"
#include "SlatrixFileInfoRecord.h"

#include <algorithm>

namespace {

constexpr SlatrixColor kNoColor = {0, 0, 0, 0};

}  // namespace

SlatrixControllerImpl::SlatrixControllerImpl(bool offscreen) : offscreen_(offscreen) {}

SlatrixControllerImpl::~SlatrixControllerImpl() = default;

std::vector<SlatrixCallback*> SlatrixControllerImpl::Callbacks() const
{
    std::lock_guard<std::mutex> lock(callbackMutex_);
    return callbacks_;
}

void SlatrixControllerImpl::ClearCallbacks()
{
    std::lock_guard<std::mutex> lock(callbackMutex_);
    callbacks_.clear();
}

void SlatrixControllerImpl::CloseBrowser()
{
    std::lock_guard<std::mutex> lock(browserMutex_);
    // A browser still being created when the host lets go is closed as soon as it
    // arrives (OnAfterCreated); otherwise it would keep itself and this object
    // alive for good.
    closing_ = true;
    CloseHeldBrowser();
}

void SlatrixControllerImpl::CloseHeldBrowser()
{
    if (!browser_)
        return;
    CefRefPtr<CefBrowserHost> host = browser_->GetHost();
    if (!host)
        return;
    // Detach from the host's widget first, so closing never touches the host's
    // window tree.
    const engine::CefWindowHandle window = host->GetWindowHandle();
    if (window)
        engine::NativeWindow::Reparent(window, 0, 0, 0);
    host->CloseBrowser(false);
}

void SlatrixControllerImpl::OnAfterCreated(CefRefPtr<CefBrowser> browser)
{
    std::lock_guard<std::mutex> lock(browserMutex_);
    browser_ = browser;
    if (closing_)
        CloseHeldBrowser();
}

void SlatrixControllerImpl::OnBeforeClose(CefRefPtr<CefBrowser> browser)
{
    (void)browser;
    std::lock_guard<std::mutex> lock(browserMutex_);
    browser_ = nullptr;
}

void SlatrixControllerImpl::AddCallback(SlatrixCallback* callback)
{
    ScopeTrace trace("SlatrixControllerImpl::AddCallback");
    if (!callback)
        return;
    std::lock_guard<std::mutex> lock(callbackMutex_);
    callbacks_.erase(std::remove(callbacks_.begin(), callbacks_.end(), callback), callbacks_.end());
    callbacks_.push_back(callback);
}

void SlatrixControllerImpl::RemoveCallback(SlatrixCallback* callback)
{
    ScopeTrace trace("SlatrixControllerImpl::RemoveCallback");
    std::lock_guard<std::mutex> lock(callbackMutex_);
    callbacks_.erase(std::remove(callbacks_.begin(), callbacks_.end(), callback), callbacks_.end());
}

void SlatrixControllerImpl::Init(const SlatrixAuthParam& auth, uint32_t classId, const SlatrixInitParam& param)
{
    ScopeTrace trace("SlatrixControllerImpl::Init");
    (void)auth;
    (void)classId;
    (void)param;
}

SlatrixWindowHandle SlatrixControllerImpl::GetBoardRenderView()
{
    ScopeTrace trace("SlatrixControllerImpl::GetBoardRenderView");
    std::lock_guard<std::mutex> lock(browserMutex_);
    if (!browser_ || !browser_->GetHost())
        return 0;
    return static_cast<SlatrixWindowHandle>(browser_->GetHost()->GetWindowHandle());
}

// Board operations not yet driven through the page: each gives its no-browser
// value.

void SlatrixControllerImpl::AddSyncData(const char* data)
{
    ScopeTrace trace("SlatrixControllerImpl::AddSyncData");
    (void)data;
}

void SlatrixControllerImpl::SetDataSyncEnable(bool enable)
{
    ScopeTrace trace("SlatrixControllerImpl::SetDataSyncEnable");
    (void)enable;
}

bool SlatrixControllerImpl::IsDataSyncEnable()
{
    ScopeTrace trace("SlatrixControllerImpl::IsDataSyncEnable");
    return false;
}

void SlatrixControllerImpl::Reset()
{
    ScopeTrace trace("SlatrixControllerImpl::Reset");
}

void SlatrixControllerImpl::SetBoardRenderViewPos(int32_t x, int32_t y, int32_t width, int32_t height)
{
    ScopeTrace trace("SlatrixControllerImpl::SetBoardRenderViewPos");
    (void)x;
    (void)y;
    (void)width;
    (void)height;
}

const char* SlatrixControllerImpl::CallExperimentalAPI(const char* expression)
{
    ScopeTrace trace("SlatrixControllerImpl::CallExperimentalAPI");
    (void)expression;
    return nullptr;
}

void SlatrixControllerImpl::SetDrawEnable(bool enable)
{
    ScopeTrace trace("SlatrixControllerImpl::SetDrawEnable");
    (void)enable;
}

bool SlatrixControllerImpl::IsDrawEnable()
{
    ScopeTrace trace("SlatrixControllerImpl::IsDrawEnable");
    return false;
}

void SlatrixControllerImpl::SetGlobalBackgroundColor(const SlatrixColor& color)
{
    ScopeTrace trace("SlatrixControllerImpl::SetGlobalBackgroundColor");
    (void)color;
}

SlatrixColor SlatrixControllerImpl::GetGlobalBackgroundColor()
{
    ScopeTrace trace("SlatrixControllerImpl::GetGlobalBackgroundColor");
    return kNoColor;
}

void SlatrixControllerImpl::SetBackgroundColor(const SlatrixColor& color)
{
    ScopeTrace trace("SlatrixControllerImpl::SetBackgroundColor");
    (void)color;
}

SlatrixColor SlatrixControllerImpl::GetBackgroundColor()
{
    ScopeTrace trace("SlatrixControllerImpl::GetBackgroundColor");
    return kNoColor;
}

void SlatrixControllerImpl::SetToolType(SlatrixToolType type)
{
    ScopeTrace trace("SlatrixControllerImpl::SetToolType");
    (void)type;
}

SlatrixToolType SlatrixControllerImpl::GetToolType()
{
    ScopeTrace trace("SlatrixControllerImpl::GetToolType");
    return SLATRIX_TOOL_TYPE_DEFAULT;
}

void SlatrixControllerImpl::SetBrushColor(const SlatrixColor& color)
{
    ScopeTrace trace("SlatrixControllerImpl::SetBrushColor");
    (void)color;
}

SlatrixColor SlatrixControllerImpl::GetBrushColor()
{
    ScopeTrace trace("SlatrixControllerImpl::GetBrushColor");
    return kNoColor;
}

void SlatrixControllerImpl::SetBrushThin(uint32_t thin)
{
    ScopeTrace trace("SlatrixControllerImpl::SetBrushThin");
    (void)thin;
}

uint32_t SlatrixControllerImpl::GetBrushThin()
{
    ScopeTrace trace("SlatrixControllerImpl::GetBrushThin");
    return 0;
}

void SlatrixControllerImpl::SetTextColor(const SlatrixColor& color)
{
    ScopeTrace trace("SlatrixControllerImpl::SetTextColor");
    (void)color;
}

SlatrixColor SlatrixControllerImpl::GetTextColor()
{
    ScopeTrace trace("SlatrixControllerImpl::GetTextColor");
    return kNoColor;
}

void SlatrixControllerImpl::SetTextSize(uint32_t size)
{
    ScopeTrace trace("SlatrixControllerImpl::SetTextSize");
    (void)size;
}

uint32_t SlatrixControllerImpl::GetTextSize()
{
    ScopeTrace trace("SlatrixControllerImpl::GetTextSize");
    return 0;
}

void SlatrixControllerImpl::SetTextStyle(SlatrixTextStyle style)
{
    ScopeTrace trace("SlatrixControllerImpl::SetTextStyle");
    (void)style;
}

SlatrixTextStyle SlatrixControllerImpl::GetTextStyle()
{
    ScopeTrace trace("SlatrixControllerImpl::GetTextStyle");
    return SLATRIX_TEXT_STYLE_DEFAULT;
}

void SlatrixControllerImpl::SetTextFamily(const char* family)
{
    ScopeTrace trace("SlatrixControllerImpl::SetTextFamily");
    (void)family;
}

const char* SlatrixControllerImpl::GetTextFamily()
{
    ScopeTrace trace("SlatrixControllerImpl::GetTextFamily");
    return nullptr;
}

void SlatrixControllerImpl::Clear(bool clearBackground)
{
    ScopeTrace trace("SlatrixControllerImpl::Clear");
    (void)clearBackground;
}

void SlatrixControllerImpl::SetBackgroundImage(const char* urlOrPath, int32_t mode)
{
    ScopeTrace trace("SlatrixControllerImpl::SetBackgroundImage");
    (void)urlOrPath;
    (void)mode;
}

void SlatrixControllerImpl::SetBackgroundH5(const char* url)
{
    ScopeTrace trace("SlatrixControllerImpl::SetBackgroundH5");
    (void)url;
}

void SlatrixControllerImpl::Undo()
{
    ScopeTrace trace("SlatrixControllerImpl::Undo");
}

void SlatrixControllerImpl::Redo()
{
    ScopeTrace trace("SlatrixControllerImpl::Redo");
}

const char* SlatrixControllerImpl::AddBoard(const char* url)
{
    ScopeTrace trace("SlatrixControllerImpl::AddBoard");
    (void)url;
    return nullptr;
}

void SlatrixControllerImpl::DeleteBoard(const char* boardId)
{
    ScopeTrace trace("SlatrixControllerImpl::DeleteBoard");
    (void)boardId;
}

void SlatrixControllerImpl::PrevStep()
{
    ScopeTrace trace("SlatrixControllerImpl::PrevStep");
}

void SlatrixControllerImpl::NextStep()
{
    ScopeTrace trace("SlatrixControllerImpl::NextStep");
}

void SlatrixControllerImpl::PrevBoard(bool resetStep)
{
    ScopeTrace trace("SlatrixControllerImpl::PrevBoard");
    (void)resetStep;
}

void SlatrixControllerImpl::NextBoard(bool resetStep)
{
    ScopeTrace trace("SlatrixControllerImpl::NextBoard");
    (void)resetStep;
}

void SlatrixControllerImpl::GotoBoard(const char* boardId, bool resetStep)
{
    ScopeTrace trace("SlatrixControllerImpl::GotoBoard");
    (void)boardId;
    (void)resetStep;
}

const char* SlatrixControllerImpl::GetCurrentBoard()
{
    ScopeTrace trace("SlatrixControllerImpl::GetCurrentBoard");
    return nullptr;
}

SlatrixList* SlatrixControllerImpl::GetBoardList()
{
    ScopeTrace trace("SlatrixControllerImpl::GetBoardList");
    return nullptr;
}

void SlatrixControllerImpl::SetBoardRatio(const char* ratio)
{
    ScopeTrace trace("SlatrixControllerImpl::SetBoardRatio");
    (void)ratio;
}

const char* SlatrixControllerImpl::GetBoardRatio()
{
    ScopeTrace trace("SlatrixControllerImpl::GetBoardRatio");
    return nullptr;
}

void SlatrixControllerImpl::SetBoardScale(uint32_t scale)
{
    ScopeTrace trace("SlatrixControllerImpl::SetBoardScale");
    (void)scale;
}

uint32_t SlatrixControllerImpl::GetBoardScale()
{
    ScopeTrace trace("SlatrixControllerImpl::GetBoardScale");
    return 0;
}

void SlatrixControllerImpl::SetBoardContentFitMode(SlatrixContentFitMode mode)
{
    ScopeTrace trace("SlatrixControllerImpl::SetBoardContentFitMode");
    (void)mode;
}

SlatrixContentFitMode SlatrixControllerImpl::GetBoardContentFitMode()
{
    ScopeTrace trace("SlatrixControllerImpl::GetBoardContentFitMode");
    return SLATRIX_CONTENT_FIT_MODE_DEFAULT;
}

void SlatrixControllerImpl::AddFile(const char* urlOrPath)
{
    ScopeTrace trace("SlatrixControllerImpl::AddFile");
    (void)urlOrPath;
}

void SlatrixControllerImpl::AddH5PPTFile(const char* url)
{
    ScopeTrace trace("SlatrixControllerImpl::AddH5PPTFile");
    (void)url;
}

void SlatrixControllerImpl::DeleteFile(const char* fileId)
{
    ScopeTrace trace("SlatrixControllerImpl::DeleteFile");
    (void)fileId;
}

void SlatrixControllerImpl::SwitchFile(const char* fileId)
{
    ScopeTrace trace("SlatrixControllerImpl::SwitchFile");
    (void)fileId;
}

const char* SlatrixControllerImpl::GetCurrentFile()
{
    ScopeTrace trace("SlatrixControllerImpl::GetCurrentFile");
    return nullptr;
}

SlatrixFileInfo SlatrixControllerImpl::GetFileInfo(const char* fileId)
{
    ScopeTrace trace("SlatrixControllerImpl::GetFileInfo");
    (void)fileId;
    return SlatrixFileInfoRecord::EmptyFileInfo();
}

SlatrixFileInfoList* SlatrixControllerImpl::GetFileInfoList()
{
    ScopeTrace trace("SlatrixControllerImpl::GetFileInfoList");
    return nullptr;
}

SlatrixList* SlatrixControllerImpl::GetFileBoardList(const char* fileId)
{
    ScopeTrace trace("SlatrixControllerImpl::GetFileBoardList");
    (void)fileId;
    return nullptr;
}

void SlatrixControllerImpl::ClearFileDraws(const char* fileId)
{
    ScopeTrace trace("SlatrixControllerImpl::ClearFileDraws");
    (void)fileId;
}
