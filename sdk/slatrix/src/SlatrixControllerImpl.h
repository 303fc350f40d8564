#pragma once

// The object behind every SlatrixController the library hands out. It is the
// engine client of the one browser that shows the board page.
//
// Lifetime: engine reference counting. CreateSlatrixController takes the library's
// reference and DestroySlatrixController drops it; while a browser exists the
// engine's references keep the object alive until the browser has closed.
//
// This file holds the object's core: construction, reference counting, the
// callback list and the held browser with its closing. The board operations are
// answered with their no-browser values here and are driven through the page by
// the command channel built on this core.

#include "SlatrixController.h"
#include "SlatrixEngine.h"

#include <mutex>
#include <vector>

class SlatrixControllerImpl : public SlatrixController, public engine::CefClient, public engine::CefLifeSpanHandler {
public:
    explicit SlatrixControllerImpl(bool offscreen);

    bool IsOffscreen() const { return offscreen_; }

    // Used by DestroySlatrixController (any thread; the host's main thread):
    // empties the callback list, under the callback mutex.
    void ClearCallbacks();
    // Under the browser mutex and only when a browser exists: detaches its window
    // from any parent and asks the engine to close it without forcing. A browser
    // that arrives later is closed as soon as it is created.
    void CloseBrowser();
    // A copy of the callback list, in order (taken under the callback mutex).
    std::vector<SlatrixCallback*> Callbacks() const;

    // CefClient
    CefRefPtr<engine::CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }

    // CefLifeSpanHandler (engine UI thread): holds and drops the browser.
    void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
    void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;

    // SlatrixController
    void AddCallback(SlatrixCallback* callback) override;
    void RemoveCallback(SlatrixCallback* callback) override;
    void Init(const SlatrixAuthParam& auth, uint32_t classId, const SlatrixInitParam& param) override;
    SlatrixWindowHandle GetBoardRenderView() override;
    void AddSyncData(const char* data) override;
    void SetDataSyncEnable(bool enable) override;
    bool IsDataSyncEnable() override;
    void Reset() override;
    void SetBoardRenderViewPos(int32_t x, int32_t y, int32_t width, int32_t height) override;
    const char* CallExperimentalAPI(const char* expression) override;
    void SetDrawEnable(bool enable) override;
    bool IsDrawEnable() override;
    void SetGlobalBackgroundColor(const SlatrixColor& color) override;
    SlatrixColor GetGlobalBackgroundColor() override;
    void SetBackgroundColor(const SlatrixColor& color) override;
    SlatrixColor GetBackgroundColor() override;
    void SetToolType(SlatrixToolType type) override;
    SlatrixToolType GetToolType() override;
    void SetBrushColor(const SlatrixColor& color) override;
    SlatrixColor GetBrushColor() override;
    void SetBrushThin(uint32_t thin) override;
    uint32_t GetBrushThin() override;
    void SetTextColor(const SlatrixColor& color) override;
    SlatrixColor GetTextColor() override;
    void SetTextSize(uint32_t size) override;
    uint32_t GetTextSize() override;
    void SetTextStyle(SlatrixTextStyle style) override;
    SlatrixTextStyle GetTextStyle() override;
    void SetTextFamily(const char* family) override;
    const char* GetTextFamily() override;
    void Clear(bool clearBackground) override;
    void SetBackgroundImage(const char* urlOrPath, int32_t mode) override;
    void SetBackgroundH5(const char* url) override;
    void Undo() override;
    void Redo() override;
    const char* AddBoard(const char* url) override;
    void DeleteBoard(const char* boardId) override;
    void PrevStep() override;
    void NextStep() override;
    void PrevBoard(bool resetStep) override;
    void NextBoard(bool resetStep) override;
    void GotoBoard(const char* boardId, bool resetStep) override;
    const char* GetCurrentBoard() override;
    SlatrixList* GetBoardList() override;
    void SetBoardRatio(const char* ratio) override;
    const char* GetBoardRatio() override;
    void SetBoardScale(uint32_t scale) override;
    uint32_t GetBoardScale() override;
    void SetBoardContentFitMode(SlatrixContentFitMode mode) override;
    SlatrixContentFitMode GetBoardContentFitMode() override;
    void AddFile(const char* urlOrPath) override;
    void AddH5PPTFile(const char* url) override;
    void DeleteFile(const char* fileId) override;
    void SwitchFile(const char* fileId) override;
    const char* GetCurrentFile() override;
    SlatrixFileInfo GetFileInfo(const char* fileId) override;
    SlatrixFileInfoList* GetFileInfoList() override;
    SlatrixList* GetFileBoardList(const char* fileId) override;
    void ClearFileDraws(const char* fileId) override;

protected:
    ~SlatrixControllerImpl() override;

private:
    const bool offscreen_;

    mutable std::mutex callbackMutex_;
    std::vector<SlatrixCallback*> callbacks_;

    // Held for the whole run of every operation that uses the browser.
    std::mutex browserMutex_;
    CefRefPtr<CefBrowser> browser_;
    bool closing_ = false; // set by CloseBrowser, under the browser mutex

    void CloseHeldBrowser(); // browser mutex held

    IMPLEMENT_REFCOUNTING(SlatrixControllerImpl);
};
