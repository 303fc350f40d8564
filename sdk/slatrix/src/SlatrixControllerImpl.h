#pragma once

// The object behind every SlatrixController the library hands out. It is the
// engine client of the browsers that show the board page: it creates one in Init,
// starts the board when the page has loaded, reads the page's messages, and
// drives the page by JavaScript through its command channel.
//
// Lifetime: engine reference counting. CreateSlatrixController takes the library's
// reference and DestroySlatrixController drops it; while a browser exists the
// engine's references keep the object alive until the browser has closed, and
// every board event posted to the host's main thread holds one until it has run.
// The IM sync channel (Init with imSyncEnable) is detached in the destructor and
// destroyed on the host's main thread.
//
// Threads: the SlatrixController operations may be called from any thread but the
// engine's UI thread; the engine calls the handler operations on its UI thread.

#include "SlatrixCommandChannel.h"
#include "SlatrixController.h"
#include "SlatrixEngine.h"
#include "SlatrixEventDispatcher.h"
#include "SlatrixImChannel.h"
#include "SlatrixMessageReader.h"
#include "SlatrixPendingSlots.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class SlatrixControllerImpl : public SlatrixController,
                              public engine::CefClient,
                              public engine::CefContextMenuHandler,
                              public engine::CefDisplayHandler,
                              public engine::CefLifeSpanHandler,
                              public engine::CefLoadHandler,
                              public engine::CefRenderHandler,
                              private SlatrixImChannel::Receiver {
public:
    // The command id of the developer-tools entry of the page's context menu.
    static constexpr int kDevToolsCommandId = 999;

    explicit SlatrixControllerImpl(bool offscreen);

    bool IsOffscreen() const { return offscreen_; }

    // Used by DestroySlatrixController (the host's main thread): empties the
    // callback list, under the callback mutex.
    void ClearCallbacks();
    // Detaches and closes every browser of the controller, popups included, without
    // forcing; a browser still being created is closed as soon as it arrives.
    void CloseBrowser();
    // Where Init looks for the IM library when imSyncEnable is set; by default
    // libnuvix.so among the loaded libraries, then beside the whiteboard library.
    // Set before Init.
    void SetImLibrary(const SlatrixImChannel::Library& library);
    // The IM channel's group id text; "" while there is no channel.
    std::string ImGroupId() const;
    // A copy of the callback list, in order.
    std::vector<SlatrixCallback*> Callbacks() const;

    // The board events' dispatchers (any thread; delivery on the host's main
    // thread).
    SlatrixEventDispatcher& Events() { return events_; }

    // The page URL and the init JSON of the last Init ("" before).
    std::string PageUrl() const;
    std::string InitJson() const;

    // CefClient
    CefRefPtr<engine::CefContextMenuHandler> GetContextMenuHandler() override { return this; }
    CefRefPtr<engine::CefDisplayHandler> GetDisplayHandler() override { return this; }
    CefRefPtr<engine::CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
    CefRefPtr<engine::CefLoadHandler> GetLoadHandler() override { return this; }
    CefRefPtr<engine::CefRenderHandler> GetRenderHandler() override { return this; }
    bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, engine::CefProcessId sourceProcess,
                                  CefRefPtr<engine::CefProcessMessage> message) override;

    // CefLifeSpanHandler: holds and drops the browser.
    void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
    void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;

    // CefLoadHandler: starts the board on the page URL; reports its failed load.
    void OnLoadEnd(CefRefPtr<CefBrowser> browser, CefRefPtr<engine::CefFrame> frame, int httpStatusCode) override;
    void OnLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<engine::CefFrame> frame, ErrorCode errorCode,
                     const CefString& errorText, const CefString& failedUrl) override;

    // CefContextMenuHandler: no default items; "Dev Tools" when the settings ask.
    void OnBeforeContextMenu(CefRefPtr<CefBrowser> browser, CefRefPtr<engine::CefFrame> frame,
                             CefRefPtr<engine::CefContextMenuParams> params,
                             CefRefPtr<engine::CefMenuModel> model) override;
    bool OnContextMenuCommand(CefRefPtr<CefBrowser> browser, CefRefPtr<engine::CefFrame> frame,
                              CefRefPtr<engine::CefContextMenuParams> params, int commandId, int eventFlags) override;

    // CefRenderHandler (windowless browsers).
    void GetViewRect(CefRefPtr<CefBrowser> browser, engine::CefRect& rect) override;
    void OnPaint(CefRefPtr<CefBrowser> browser, engine::PaintElementType type, const RectList& dirtyRects,
                 const void* buffer, int width, int height) override;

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
    // A getter answered with a value; the value itself without a browser or after
    // the wait ran out is noValue.
    template <class T>
    T AskValue(PendingSlot<T>& slot, const std::string& script, const char* jsName, const char* method, int waitMs,
               T noValue);
    // What a text getter keeps for its callers: one text per calling thread,
    // written under the browser mutex, so that threads calling the same getter
    // never write or free each other's text.
    using KeptTexts = std::map<std::thread::id, std::string>;

    // A text getter: null without a browser, "" after a time-out, else the answer;
    // the text is kept in kept until the calling thread's next call of the same
    // getter.
    const char* AskText(PendingSlot<std::string>& slot, KeptTexts& kept, const std::string& script, const char* jsName,
                        const char* method);
    // SlatrixImChannel::Receiver: data of another member of the class's group.
    void TakeSyncData(const std::string& data) override;
    // Creates the IM channel (Init with imSyncEnable); error 5 when it is not ready.
    void CreateImChannel(const std::string& ownUserId, uint32_t classId);
    // The sync-data sender while the channel is there (the engine's UI thread).
    void SendSyncData(const std::string& data);
    // Detaches the channel and has it destroyed on the host's main thread, since
    // unregistering waits for a call-out in progress there.
    void ReleaseImChannel();
    // AddFile (background false) and SetBackgroundImage on the engine's file thread.
    void SendLocalFile(bool background, const std::string& path, int32_t mode);

    const bool offscreen_;

    SlatrixEventDispatcher events_;
    SlatrixCommandChannel channel_;
    SlatrixPendingSlots slots_;
    SlatrixMessageReader reader_;

    // What the text getters return pointers into.
    KeptTexts experimentalResult_;
    KeptTexts textFamilyResult_;
    KeptTexts addBoardResult_;
    KeptTexts currentBoardResult_;
    KeptTexts currentFileResult_;
    KeptTexts boardRatioResult_;

    // Written by Init, read by the load handler on the engine's UI thread.
    mutable std::mutex pageMutex_;
    std::string pageUrl_;
    std::string initJson_;

    // The IM channel: written by Init and the destructor, both on host threads.
    mutable std::mutex imMutex_;
    SlatrixImChannel::Library imLibrary_;
    std::unique_ptr<SlatrixImChannel> imChannel_;

    // Read by the engine for windowless browsers, written by SetBoardRenderViewPos.
    std::mutex viewMutex_;
    engine::CefRect viewRect_{0, 0, 640, 360};

    IMPLEMENT_REFCOUNTING(SlatrixControllerImpl);
};
