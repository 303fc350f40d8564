/*
 * Hosts a whiteboard web page in an embedded browser and drives it from the host through scripts.
 * Init turns the auth and init parameters into a JSON dictionary and keeps the page URL and that
 * JSON under pageMutex_. It can open an IM channel, then creates the browser with this object as
 * client; OnLoadEnd runs initBoard with the JSON once the page itself has loaded. Commands go out
 * through channel_.Run, and getters through channel_.Ask with a pending slot from slots_, while
 * reader_, built over events_ and slots_, takes each incoming process message. Sync data leaves
 * over the IM channel through SendSyncData and comes back through TakeSyncData; imMutex_,
 * pageMutex_ and viewMutex_ each guard their own group of fields.
 */
#include "SlatrixControllerImpl.h"

#include "LogText.h"
#include "ReadLocalFile.h"
#include "ScopeTrace.h"
#include "SlatrixColorText.h"
#include "SlatrixFileInfoRecord.h"
#include "SlatrixModule.h"
#include "SlatrixNotifyWindow.h"
#include "SlatrixScript.h"

#include <algorithm>
#include <ctime>
#include <utility>

using slatrix::BoolText;
using slatrix::ColorArgument;
using slatrix::GetterScript;
using slatrix::GetterScriptPlain;
using slatrix::QuoteText;
using slatrix::SignedText;
using slatrix::UnsignedText;

namespace {

// Fallback for every colour getter, returned when AskValue leaves its value at noValue.
constexpr SlatrixColor kNoColor = {0, 0, 0, 0};
// Wait passed to channel_.Ask by the scalar and text getters; the list and file-info getters use
// kListWaitMs.
constexpr int kWaitMs = 500;
constexpr int kListWaitMs = 1000;
// Codes sent with onError, onFileUploadStatus and onWarning. kLocalFileFailed and kSyncSendFailed
// share a value but go out through different events.
constexpr int32_t kPageLoadFailed = 1;
constexpr int32_t kLocalFileFailed = 2;
constexpr int32_t kNuvixInvalid = 5;
constexpr int32_t kSyncSendFailed = 2;

// Maps a null C string to an empty string, because building std::string from a null pointer is
// undefined behaviour.
std::string TextOf(const char* text)
{
    return text ? text : "";
}

}  // namespace

// Members initialise in declaration order, not in the order of this list, and reader_ is
// initialised from events_ and slots_.
SlatrixControllerImpl::SlatrixControllerImpl(bool offscreen)
    : offscreen_(offscreen),
      events_(this),
      reader_(events_, slots_)
{
}

SlatrixControllerImpl::~SlatrixControllerImpl()
{
    // Waits for sends in progress on the engine's UI thread, failure reports
    // included, before the channel goes.
    events_.SetSyncDataSender(nullptr);
    // Runs only after the sender is cleared, so no SendSyncData can fetch the channel while it is
    // being released. Off the main thread, the channel may be handed to the notify window to be
    // freed later.
    ReleaseImChannel();
}

// The library is copied under imMutex_ and is only read by CreateImChannel, so a change affects
// only a channel created after it.
void SlatrixControllerImpl::SetImLibrary(const SlatrixImChannel::Library& library)
{
    std::lock_guard<std::mutex> lock(imMutex_);
    imLibrary_ = library;
}

std::string SlatrixControllerImpl::ImGroupId() const
{
    std::lock_guard<std::mutex> lock(imMutex_);
    // Empty string when no channel exists, either before CreateImChannel or after
    // ReleaseImChannel.
    return imChannel_ ? imChannel_->GroupId() : std::string();
}

void SlatrixControllerImpl::CreateImChannel(const std::string& ownUserId, uint32_t classId)
{
    // At most one channel: a repeated call, for example a second Init with imSyncEnable, keeps the
    // first channel and ignores the new user and class.
    std::unique_lock<std::mutex> lock(imMutex_);
    if (imChannel_)
        return;
    SlatrixImChannel::Library library = imLibrary_;
    // An empty folder in the stored library is filled from the engine's module directory on the
    // local copy only; imLibrary_ itself keeps the empty folder.
    if (library.folder.empty()) {
        CefString folder;
        if (CefGetPath(engine::PK_DIR_MODULE, folder))
            library.folder = folder.ToString();
    }
    auto channel =
        std::make_unique<SlatrixImChannel>(library, ownUserId, classId, static_cast<SlatrixImChannel::Receiver*>(this));
    // A channel that is not ready is dropped. The lock is released before onError so that a
    // handler calling ImGroupId or CreateImChannel does not deadlock on the non-recursive mutex.
    if (!channel->IsReady()) {
        channel.reset();
        lock.unlock();
        events_.onError(kNuvixInvalid, "NUVIX invalid");
        return;
    }
    imChannel_ = std::move(channel);
    // The sender is installed only after imChannel_ is set, so its first call finds the channel.
    // The lambda captures this, which is why the destructor clears the sender first.
    events_.SetSyncDataSender([this](const std::string& data) { SendSyncData(data); });
}

void SlatrixControllerImpl::SendSyncData(const std::string& data)
{
    // The channel and this object live until this call has returned: the
    // destructor clears the sender, which waits for the calls in progress, before
    // it lets go of the channel.
    SlatrixImChannel* channel = nullptr;
    {
        std::lock_guard<std::mutex> lock(imMutex_);
        channel = imChannel_.get();
    }
    // A success returns quietly. A null channel (never created, or already released) counts as a
    // failure and is logged like a failed Send.
    if (channel && channel->Send(data))
        return;
    LOG(ERROR) << "Sync data via zol failed: " << common::EscapedForLog(data);
    // Once the destructor has begun clearing the sender, the warning could only be
    // posted with a reference to an object that is going; the host has dropped
    // the controller and hears nothing more of it.
    if (events_.HasSyncDataSender())
        events_.onWarning(kSyncSendFailed, "Sync data send failed");
}

// Receiver side of the channel: incoming sync data takes the same path as a host call to
// AddSyncData, including removal of line breaks.
void SlatrixControllerImpl::TakeSyncData(const std::string& data)
{
    AddSyncData(data.c_str());
}

void SlatrixControllerImpl::ReleaseImChannel()
{
    // The channel is moved out under the lock so that Detach and its destruction run without
    // imMutex_ held. ImGroupId and SendSyncData then see no channel.
    std::unique_ptr<SlatrixImChannel> channel;
    {
        std::lock_guard<std::mutex> lock(imMutex_);
        channel = std::move(imChannel_);
    }
    if (!channel)
        return;
    channel->Detach();
    SlatrixNotifyWindow& notify = SlatrixNotifyWindow::Instance();
    // On the main thread the unique_ptr goes out of scope at this return, so the channel is
    // destroyed right here.
    if (notify.IsMainThread())
        return;
    // Off the main thread (the engine's UI thread dropping the last reference):
    // unregistering there could wait on a receive call-out of the main thread,
    // such as one showing a modal dialog. When nothing can be posted, the channel
    // goes here.
    std::shared_ptr<SlatrixImChannel> held(channel.release());
    notify.Post([held]() mutable { held.reset(); });
}

std::vector<SlatrixCallback*> SlatrixControllerImpl::Callbacks() const
{
    return events_.Callbacks();
}

void SlatrixControllerImpl::ClearCallbacks()
{
    events_.ClearCallbacks();
}

void SlatrixControllerImpl::CloseBrowser()
{
    // Only the browser held by channel_ is asked to close; the IM channel stays until the
    // destructor.
    channel_.Close();
}

std::string SlatrixControllerImpl::PageUrl() const
{
    // Returns a copy under the same lock Init writes with, so readers never see a half-written
    // URL.
    std::lock_guard<std::mutex> lock(pageMutex_);
    return pageUrl_;
}

std::string SlatrixControllerImpl::InitJson() const
{
    std::lock_guard<std::mutex> lock(pageMutex_);
    return initJson_;
}

// ---------------------------------------------------------------- getter forms

template <class T>
T SlatrixControllerImpl::AskValue(PendingSlot<T>& slot, const std::string& script, const char* jsName,
                                  const char* method, int waitMs, T noValue)
{
    // The caller's fallback stays unless channel_.Ask writes through the pointer. For example,
    // GetBrushThin yields 0 when nothing is written.
    T value = std::move(noValue);
    channel_.Ask(slot, script, jsName, method, waitMs, &value);
    return value;
}

const char* SlatrixControllerImpl::AskText(PendingSlot<std::string>& slot, KeptTexts& kept, const std::string& script,
                                           const char* jsName, const char* method)
{
    // The returned pointer points into kept, keyed by the calling thread. It stays valid until the
    // same thread calls this getter again, and other threads cannot overwrite it.
    std::string value;
    // Stays null if Ask never invokes the callback, so the getter then returns nullptr instead of
    // text.
    const char* text = nullptr;
    channel_.Ask(slot, script, jsName, method, kWaitMs, &value,
                 [&kept, &text](SlatrixCommandChannel::Answer answer, const std::string& answered) {
                     // operator[] creates an empty entry the first time a thread asks, so the map
                     // gains one entry per calling thread.
                     std::string& stored = kept[std::this_thread::get_id()];
                     if (answer == SlatrixCommandChannel::Answer::Answered)
                         stored.assign(answered);
                     else
                         stored.clear();
                     text = stored.c_str();
                 });
    return text;
}

// ---------------------------------------------------------------- engine client

bool SlatrixControllerImpl::OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, engine::CefProcessId sourceProcess,
                                                     CefRefPtr<engine::CefProcessMessage> message)
{
    (void)browser;
    (void)sourceProcess;
    // The reader's result tells the engine whether the message was handled here.
    return reader_.Read(message);
}

void SlatrixControllerImpl::OnAfterCreated(CefRefPtr<CefBrowser> browser)
{
    // Gives channel_ the browser that Run, Ask, WithBrowser and Close use from now on.
    channel_.HoldBrowser(browser);
}

void SlatrixControllerImpl::OnBeforeClose(CefRefPtr<CefBrowser> browser)
{
    channel_.DropBrowser(browser);
}

void SlatrixControllerImpl::OnLoadEnd(CefRefPtr<CefBrowser> browser, CefRefPtr<engine::CefFrame> frame,
                                      int httpStatusCode)
{
    (void)browser;
    (void)httpStatusCode;
    // Only a load whose URL exactly matches pageUrl_, including its "?t=" query, runs the init
    // script, so sub-frames and other pages do not run initBoard again.
    if (!frame)
        return;
    std::string script;
    {
        std::lock_guard<std::mutex> lock(pageMutex_);
        if (frame->GetURL().ToString() != pageUrl_)
            return;
        // The JSON goes in as an object literal. For example, {"classId":7} becomes
        // initBoard({"classId":7});. The script is built under the lock but executed after it is
        // released.
        script = "initBoard(" + initJson_ + ");";
    }
    frame->ExecuteJavaScript(script, "board://init", 0);
}

void SlatrixControllerImpl::OnLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<engine::CefFrame> frame,
                                        ErrorCode errorCode, const CefString& errorText, const CefString& failedUrl)
{
    (void)browser;
    (void)frame;
    // Aborted loads are ignored entirely; they are neither reported nor logged.
    if (errorCode == engine::ERR_ABORTED)
        return;
    // Only a failure of the board page reaches the host, with the engine's text and the numeric
    // code in parentheses. Failures of other URLs are only logged.
    if (failedUrl.ToString() == PageUrl()) {
        events_.onError(kPageLoadFailed, CefString("Web board load failed with error " + errorText.ToString() + " (" +
                                                   std::to_string(static_cast<int>(errorCode)) + ")"));
        return;
    }
    LOG(ERROR) << "OnLoadError: " << common::EscapedForLog(failedUrl.ToString());
}

void SlatrixControllerImpl::OnBeforeContextMenu(CefRefPtr<CefBrowser> browser, CefRefPtr<engine::CefFrame> frame,
                                                CefRefPtr<engine::CefContextMenuParams> params,
                                                CefRefPtr<engine::CefMenuModel> model)
{
    (void)browser;
    (void)frame;
    if (!params || !model)
        return;
    // Page and frame menus lose the engine's entries. Other menu types, such as one on selected
    // text, keep theirs.
    if (params->GetTypeFlags() & (engine::CM_TYPEFLAG_PAGE | engine::CM_TYPEFLAG_FRAME))
        model->Clear();
    // The dev-tools item is appended whatever the menu type, whenever the setting is on.
    if (SlatrixModule::Instance().Settings().EnableDevTools())
        model->AddItem(kDevToolsCommandId, "Dev Tools");
}

bool SlatrixControllerImpl::OnContextMenuCommand(CefRefPtr<CefBrowser> browser, CefRefPtr<engine::CefFrame> frame,
                                                 CefRefPtr<engine::CefContextMenuParams> params, int commandId,
                                                 int eventFlags)
{
    (void)frame;
    (void)params;
    (void)eventFlags;
    if (commandId == kDevToolsCommandId && browser && browser->GetHost()) {
        // The engine's own developer-tools view in a window of its own; never a
        // debugging port.
        engine::CefWindowInfo info;
        info.SetAsPopup(0, "DevTools");
        info.visible = true;
        browser->GetHost()->ShowDevTools(info, nullptr, engine::CefBrowserSettings(), engine::CefPoint(0, 0));
    }
    // Returns true for every command id, so the engine's default handling never runs for any
    // context-menu command.
    return true;
}

void SlatrixControllerImpl::GetViewRect(CefRefPtr<CefBrowser> browser, engine::CefRect& rect)
{
    (void)browser;
    std::lock_guard<std::mutex> lock(viewMutex_);
    // Hands the engine the last rectangle from SetBoardRenderViewPos. Before any such call, it
    // hands over whatever viewRect_ was constructed with.
    rect = viewRect_;
}

void SlatrixControllerImpl::OnPaint(CefRefPtr<CefBrowser> browser, engine::PaintElementType type,
                                    const RectList& dirtyRects, const void* buffer, int width, int height)
{
    (void)browser;
    (void)dirtyRects;
    // Only the main view is forwarded; popup paints such as select drop-downs are dropped. The
    // buffer goes to the host without a copy.
    if (type != engine::PET_VIEW)
        return;
    events_.onOffscreenPaint(buffer, width, height);
}

// ---------------------------------------------------------------- local operations

void SlatrixControllerImpl::AddCallback(SlatrixCallback* callback)
{
    ScopeTrace trace("SlatrixControllerImpl::AddCallback");
    events_.AddCallback(callback);
}

void SlatrixControllerImpl::RemoveCallback(SlatrixCallback* callback)
{
    ScopeTrace trace("SlatrixControllerImpl::RemoveCallback");
    events_.RemoveCallback(callback);
}

void SlatrixControllerImpl::Init(const SlatrixAuthParam& auth, uint32_t classId, const SlatrixInitParam& param)
{
    ScopeTrace trace("SlatrixControllerImpl::Init");
    SlatrixModule& module = SlatrixModule::Instance();
    // A copy of the settings is taken once, so the board-URL and history checks below read the
    // same snapshot.
    const SlatrixSettings settings = module.Settings();

    CefRefPtr<CefDictionaryValue> init = CefDictionaryValue::Create();
    init->SetInt("sdkAppId", auth.sdkAppId);
    init->SetString("userId", TextOf(auth.userId));
    init->SetString("userSig", TextOf(auth.userSig));
    init->SetInt("classId", static_cast<int32_t>(classId));
    init->SetString("platform", "Windows");
    init->SetString("nativeVersion", SlatrixModule::kVersion);
    // Fixed fields that the host cannot set through param; extraJson below can still replace them.
    init->SetInt("boardMode", 1);
    init->SetString("id", "board");
    init->SetBool("progressEnable", param.progressEnable);
    init->SetString("ratio", TextOf(param.ratio));
    init->SetBool("drawEnable", param.drawEnable);
    init->SetString("globalBackgroundColor", slatrix::ToColorText(param.globalBackgroundColor));
    init->SetInt("toolType", param.toolType);
    init->SetString("brushColor", slatrix::ToColorText(param.brushColor));
    init->SetInt("brushThin", static_cast<int>(param.brushThin));
    init->SetString("textColor", slatrix::ToColorText(param.textColor));
    init->SetInt("textSize", static_cast<int>(param.textSize));
    init->SetInt("textStyle", param.textStyle);
    init->SetString("textFamily", TextOf(param.textFamily));
    init->SetBool("dataSyncEnable", param.dataSyncEnable);
    init->SetInt("preloadDepth", param.preloadDepth);
    init->SetDouble("smoothLevel", param.smoothLevel);
    init->SetInt("contentFitMode", param.contentFitMode);
    // The key is written only when the setting exists, so otherwise the page keeps its own
    // default.
    if (settings.HasEnableSyncHistroy())
        init->SetBool("syncHistroyEnable", settings.EnableSyncHistroy());
    // Members of extraJson are copied after all fixed keys, so a same-named key there replaces the
    // value set above. Unparsable or non-object text is dropped silently.
    if (param.extraJson) {
        CefRefPtr<CefValue> extra = CefParseJSON(CefString(param.extraJson), engine::JSON_PARSER_RFC);
        if (extra && extra->GetType() == engine::VTYPE_DICTIONARY) {
            CefRefPtr<CefDictionaryValue> members = extra->GetDictionary();
            CefDictionaryValue::KeyList keys;
            members->GetKeys(keys);
            for (const CefString& key : keys)
                init->SetValue(key, members->GetValue(key));
        }
    }
    CefRefPtr<CefValue> initValue = CefValue::Create();
    initValue->SetDictionary(init);
    const std::string initJson = CefWriteJSON(initValue, engine::JSON_WRITER_DEFAULT).ToString();

    engine::CefWindowInfo windowInfo;
    if (offscreen_)
        windowInfo.SetAsWindowless(0);
    else
        windowInfo.SetAsPopup(0, "");

    if (settings.HasBoardUrl())
        module.SetPageBaseUrl(settings.BoardUrl());
    const std::string pageUrl =
        module.PageBaseUrl() + "?t=" + std::to_string(static_cast<long long>(std::time(nullptr)));
    {
        // Stored before CreateBrowser so that the load callbacks for this page already find its
        // URL and JSON.
        std::lock_guard<std::mutex> lock(pageMutex_);
        pageUrl_ = pageUrl;
        initJson_ = initJson;
    }
    // The IM channel is opened before the browser exists, so sync data may arrive before the page
    // can take it.
    if (param.imSyncEnable)
        CreateImChannel(TextOf(auth.userId), classId);
    CefBrowserHost::CreateBrowser(windowInfo, this, pageUrl, engine::CefBrowserSettings(), nullptr, nullptr);
}

SlatrixWindowHandle SlatrixControllerImpl::GetBoardRenderView()
{
    ScopeTrace trace("SlatrixControllerImpl::GetBoardRenderView");
    return channel_.WithBrowser([](const CefRefPtr<CefBrowser>& browser) -> SlatrixWindowHandle {
        // Returns 0 while there is no browser or host, for example before OnAfterCreated or after
        // OnBeforeClose.
        if (!browser || !browser->GetHost())
            return 0;
        return static_cast<SlatrixWindowHandle>(browser->GetHost()->GetWindowHandle());
    });
}

void SlatrixControllerImpl::SetBoardRenderViewPos(int32_t x, int32_t y, int32_t width, int32_t height)
{
    ScopeTrace trace("SlatrixControllerImpl::SetBoardRenderViewPos");
    {
        std::lock_guard<std::mutex> lock(viewMutex_);
        // The rectangle is stored before the resize is sent, so that GetViewRect already reports
        // the new size when the offscreen browser asks after WasResized.
        viewRect_.Set(x, y, width, height);
    }
    const bool offscreen = offscreen_;
    // The lambda captures the position, the size and the offscreen flag by value.
    channel_.WithBrowser([=](const CefRefPtr<CefBrowser>& browser) {
        if (!browser)
            return;
        CefRefPtr<CefBrowserHost> host = browser->GetHost();
        if (!host)
            return;
        // Offscreen, the engine re-reads the size through GetViewRect. Windowed, the native window
        // is moved and sized directly.
        if (offscreen)
            host->WasResized();
        else
            engine::NativeWindow::MoveResize(host->GetWindowHandle(), x, y, width, height);
    });
}

// ---------------------------------------------------------------- commands

void SlatrixControllerImpl::AddSyncData(const char* data)
{
    ScopeTrace trace("SlatrixControllerImpl::AddSyncData");
    std::string text = TextOf(data);
    // Carriage returns and line feeds are removed before quoting, so "a\r\nb" reaches the page as
    // "ab".
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }), text.end());
    channel_.Run("addSyncData", QuoteText(text));
}

void SlatrixControllerImpl::SetDataSyncEnable(bool enable)
{
    ScopeTrace trace("SlatrixControllerImpl::SetDataSyncEnable");
    channel_.Run("setDataSyncEnable", BoolText(enable));
}

void SlatrixControllerImpl::Reset()
{
    ScopeTrace trace("SlatrixControllerImpl::Reset");
    // Calls with no arguments pass an empty argument string.
    channel_.Run("reset", std::string());
}

void SlatrixControllerImpl::SetDrawEnable(bool enable)
{
    ScopeTrace trace("SlatrixControllerImpl::SetDrawEnable");
    channel_.Run("setDrawEnable", BoolText(enable));
}

void SlatrixControllerImpl::SetGlobalBackgroundColor(const SlatrixColor& color)
{
    ScopeTrace trace("SlatrixControllerImpl::SetGlobalBackgroundColor");
    channel_.Run("setGlobalBackgroundColor", ColorArgument(color));
}

void SlatrixControllerImpl::SetBackgroundColor(const SlatrixColor& color)
{
    ScopeTrace trace("SlatrixControllerImpl::SetBackgroundColor");
    channel_.Run("setBackgroundColor", ColorArgument(color));
}

void SlatrixControllerImpl::SetToolType(SlatrixToolType type)
{
    ScopeTrace trace("SlatrixControllerImpl::SetToolType");
    channel_.Run("setToolType", SignedText(type));
}

void SlatrixControllerImpl::SetBrushColor(const SlatrixColor& color)
{
    ScopeTrace trace("SlatrixControllerImpl::SetBrushColor");
    channel_.Run("setBrushColor", ColorArgument(color));
}

void SlatrixControllerImpl::SetBrushThin(uint32_t thin)
{
    ScopeTrace trace("SlatrixControllerImpl::SetBrushThin");
    channel_.Run("setBrushThin", UnsignedText(thin));
}

void SlatrixControllerImpl::SetTextColor(const SlatrixColor& color)
{
    ScopeTrace trace("SlatrixControllerImpl::SetTextColor");
    channel_.Run("setTextColor", ColorArgument(color));
}

void SlatrixControllerImpl::SetTextSize(uint32_t size)
{
    ScopeTrace trace("SlatrixControllerImpl::SetTextSize");
    channel_.Run("setTextSize", UnsignedText(size));
}

void SlatrixControllerImpl::SetTextStyle(SlatrixTextStyle style)
{
    ScopeTrace trace("SlatrixControllerImpl::SetTextStyle");
    channel_.Run("setTextStyle", SignedText(style));
}

void SlatrixControllerImpl::SetTextFamily(const char* family)
{
    ScopeTrace trace("SlatrixControllerImpl::SetTextFamily");
    channel_.Run("setTextFamily", QuoteText(family));
}

void SlatrixControllerImpl::Clear(bool clearBackground)
{
    ScopeTrace trace("SlatrixControllerImpl::Clear");
    channel_.Run("clear", BoolText(clearBackground));
}

void SlatrixControllerImpl::SetBackgroundH5(const char* url)
{
    ScopeTrace trace("SlatrixControllerImpl::SetBackgroundH5");
    channel_.Run("setBackgroundH5", QuoteText(url));
}

void SlatrixControllerImpl::Undo()
{
    ScopeTrace trace("SlatrixControllerImpl::Undo");
    channel_.Run("undo", std::string());
}

void SlatrixControllerImpl::Redo()
{
    ScopeTrace trace("SlatrixControllerImpl::Redo");
    channel_.Run("redo", std::string());
}

void SlatrixControllerImpl::DeleteBoard(const char* boardId)
{
    ScopeTrace trace("SlatrixControllerImpl::DeleteBoard");
    channel_.Run("deleteBoard", QuoteText(boardId));
}

void SlatrixControllerImpl::PrevStep()
{
    ScopeTrace trace("SlatrixControllerImpl::PrevStep");
    channel_.Run("prevStep", std::string());
}

void SlatrixControllerImpl::NextStep()
{
    ScopeTrace trace("SlatrixControllerImpl::NextStep");
    channel_.Run("nextStep", std::string());
}

void SlatrixControllerImpl::PrevBoard(bool resetStep)
{
    ScopeTrace trace("SlatrixControllerImpl::PrevBoard");
    channel_.Run("prevBoard", BoolText(resetStep));
}

void SlatrixControllerImpl::NextBoard(bool resetStep)
{
    ScopeTrace trace("SlatrixControllerImpl::NextBoard");
    channel_.Run("nextBoard", BoolText(resetStep));
}

void SlatrixControllerImpl::GotoBoard(const char* boardId, bool resetStep)
{
    ScopeTrace trace("SlatrixControllerImpl::GotoBoard");
    // Two arguments are joined with ", ". For example, board "b1" with resetStep true is sent as
    // the quoted id, a comma, then true.
    channel_.Run("gotoBoard", QuoteText(boardId) + ", " + BoolText(resetStep));
}

void SlatrixControllerImpl::SetBoardRatio(const char* ratio)
{
    ScopeTrace trace("SlatrixControllerImpl::SetBoardRatio");
    channel_.Run("setBoardRatio", QuoteText(ratio));
}

void SlatrixControllerImpl::SetBoardScale(uint32_t scale)
{
    ScopeTrace trace("SlatrixControllerImpl::SetBoardScale");
    channel_.Run("setBoardScale", UnsignedText(scale));
}

void SlatrixControllerImpl::SetBoardContentFitMode(SlatrixContentFitMode mode)
{
    ScopeTrace trace("SlatrixControllerImpl::SetBoardContentFitMode");
    channel_.Run("setBoardContentFitMode", SignedText(mode));
}

void SlatrixControllerImpl::AddH5PPTFile(const char* url)
{
    ScopeTrace trace("SlatrixControllerImpl::AddH5PPTFile");
    channel_.Run("addH5PPTFile", QuoteText(url));
}

void SlatrixControllerImpl::DeleteFile(const char* fileId)
{
    ScopeTrace trace("SlatrixControllerImpl::DeleteFile");
    channel_.Run("deleteFile", QuoteText(fileId));
}

void SlatrixControllerImpl::SwitchFile(const char* fileId)
{
    ScopeTrace trace("SlatrixControllerImpl::SwitchFile");
    channel_.Run("switchFile", QuoteText(fileId));
}

void SlatrixControllerImpl::ClearFileDraws(const char* fileId)
{
    ScopeTrace trace("SlatrixControllerImpl::ClearFileDraws");
    channel_.Run("clearFileDraws", QuoteText(fileId));
}

// ---------------------------------------------------------------- local files

void SlatrixControllerImpl::AddFile(const char* urlOrPath)
{
    ScopeTrace trace("SlatrixControllerImpl::AddFile");
    const std::string path = TextOf(urlOrPath);
    // Off the file thread the work is posted there. The CefRefPtr keeps this object alive until
    // the task runs, and the path is copied so the caller's buffer can go away.
    if (!CefCurrentlyOn(engine::TID_FILE)) {
        CefRefPtr<SlatrixControllerImpl> self(this);
        CefPostTask(engine::TID_FILE, [self, path] { self->SendLocalFile(false, path, 0); });
        return;
    }
    SendLocalFile(false, path, 0);
}

void SlatrixControllerImpl::SetBackgroundImage(const char* urlOrPath, int32_t mode)
{
    ScopeTrace trace("SlatrixControllerImpl::SetBackgroundImage");
    const std::string path = TextOf(urlOrPath);
    if (!CefCurrentlyOn(engine::TID_FILE)) {
        CefRefPtr<SlatrixControllerImpl> self(this);
        CefPostTask(engine::TID_FILE, [self, path, mode] { self->SendLocalFile(true, path, mode); });
        return;
    }
    SendLocalFile(true, path, mode);
}

void SlatrixControllerImpl::SendLocalFile(bool background, const std::string& path, int32_t mode)
{
    // Without a browser the call ends here and sends no upload status to the host.
    const bool hasBrowser = channel_.WithBrowser([](const CefRefPtr<CefBrowser>& browser) { return !!browser; });
    if (!hasBrowser)
        return;
    // The file is read without the browser mutex, so a large file never holds up
    // the host's other operations; the script then goes to the browser held now.
    slatrix::LocalFileData file;
    std::string failure;
    std::string source;
    if (slatrix::ReadLocalFile(path, &file, &failure)) {
        // A file that is read becomes an object with a base64 data URL, name and original path.
        // For example, a mimeType of image/png gives "data:image/png;base64," followed by the
        // content.
        source = "{data:" + QuoteText("data:" + file.mimeType + ";base64," + file.content) +
                 ",name:" + QuoteText(file.fileName) + ",userData:" + QuoteText(path) + "}";
    } else {
        // A file that fails to read is reported, and the raw path is still passed to the page as a
        // plain string, so the page gets a call either way.
        events_.onFileUploadStatus(CefString(path), kLocalFileFailed, CefString(failure));
        source = QuoteText(path);
    }
    // mode is only passed for a background image; addFile takes the source alone.
    if (background)
        channel_.RunScript("this.board.setBackgroundImage(" + source + ", " + SignedText(mode) + ");",
                           "setBackgroundImage");
    else
        channel_.RunScript("this.board.addFile(" + source + ");", "addFile");
}

// ---------------------------------------------------------------- getters

bool SlatrixControllerImpl::IsDataSyncEnable()
{
    ScopeTrace trace("SlatrixControllerImpl::IsDataSyncEnable");
    return AskValue(slots_.isDataSyncEnable, GetterScript("isDataSyncEnable()", "IsDataSyncEnable"), "isDataSyncEnable",
                    "IsDataSyncEnable", kWaitMs, false);
}

const char* SlatrixControllerImpl::CallExperimentalAPI(const char* expression)
{
    ScopeTrace trace("SlatrixControllerImpl::CallExperimentalAPI");
    // A null expression returns nullptr without asking the page.
    if (!expression)
        return nullptr;
    return AskText(slots_.callExperimentalAPI, experimentalResult_,
                   GetterScriptPlain(expression, "CallExperimentalAPI"), "callExperimentalAPI", "CallExperimentalAPI");
}

bool SlatrixControllerImpl::IsDrawEnable()
{
    ScopeTrace trace("SlatrixControllerImpl::IsDrawEnable");
    return AskValue(slots_.isDrawEnable, GetterScript("isDrawEnable()", "IsDrawEnable"), "isDrawEnable", "IsDrawEnable",
                    kWaitMs, false);
}

SlatrixColor SlatrixControllerImpl::GetGlobalBackgroundColor()
{
    ScopeTrace trace("SlatrixControllerImpl::GetGlobalBackgroundColor");
    return AskValue(slots_.getGlobalBackgroundColor,
                    GetterScript("getGlobalBackgroundColor()", "GetGlobalBackgroundColor"), "getGlobalBackgroundColor",
                    "GetGlobalBackgroundColor", kWaitMs, kNoColor);
}

SlatrixColor SlatrixControllerImpl::GetBackgroundColor()
{
    ScopeTrace trace("SlatrixControllerImpl::GetBackgroundColor");
    return AskValue(slots_.getBackgroundColor, GetterScript("getBackgroundColor()", "GetBackgroundColor"),
                    "getBackgroundColor", "GetBackgroundColor", kWaitMs, kNoColor);
}

SlatrixToolType SlatrixControllerImpl::GetToolType()
{
    ScopeTrace trace("SlatrixControllerImpl::GetToolType");
    // The page's answer is read as int32_t and cast to the enum; a missing answer gives 0.
    return static_cast<SlatrixToolType>(AskValue(slots_.getToolType, GetterScript("getToolType()", "GetToolType"),
                                                 "getToolType", "GetToolType", kWaitMs, int32_t(0)));
}

SlatrixColor SlatrixControllerImpl::GetBrushColor()
{
    ScopeTrace trace("SlatrixControllerImpl::GetBrushColor");
    return AskValue(slots_.getBrushColor, GetterScript("getBrushColor()", "GetBrushColor"), "getBrushColor",
                    "GetBrushColor", kWaitMs, kNoColor);
}

uint32_t SlatrixControllerImpl::GetBrushThin()
{
    ScopeTrace trace("SlatrixControllerImpl::GetBrushThin");
    return AskValue(slots_.getBrushThin, GetterScript("getBrushThin()", "GetBrushThin"), "getBrushThin", "GetBrushThin",
                    kWaitMs, uint32_t(0));
}

SlatrixColor SlatrixControllerImpl::GetTextColor()
{
    ScopeTrace trace("SlatrixControllerImpl::GetTextColor");
    return AskValue(slots_.getTextColor, GetterScript("getTextColor()", "GetTextColor"), "getTextColor", "GetTextColor",
                    kWaitMs, kNoColor);
}

uint32_t SlatrixControllerImpl::GetTextSize()
{
    ScopeTrace trace("SlatrixControllerImpl::GetTextSize");
    return AskValue(slots_.getTextSize, GetterScript("getTextSize()", "GetTextSize"), "getTextSize", "GetTextSize",
                    kWaitMs, uint32_t(0));
}

SlatrixTextStyle SlatrixControllerImpl::GetTextStyle()
{
    ScopeTrace trace("SlatrixControllerImpl::GetTextStyle");
    return static_cast<SlatrixTextStyle>(AskValue(slots_.getTextStyle, GetterScript("getTextStyle()", "GetTextStyle"),
                                                  "getTextStyle", "GetTextStyle", kWaitMs, int32_t(0)));
}

const char* SlatrixControllerImpl::GetTextFamily()
{
    ScopeTrace trace("SlatrixControllerImpl::GetTextFamily");
    return AskText(slots_.getTextFamily, textFamilyResult_, GetterScript("getTextFamily()", "GetTextFamily"),
                   "getTextFamily", "GetTextFamily");
}

const char* SlatrixControllerImpl::AddBoard(const char* url)
{
    ScopeTrace trace("SlatrixControllerImpl::AddBoard");
    return AskText(slots_.addBoard, addBoardResult_, GetterScriptPlain("addBoard(" + QuoteText(url) + ")", "AddBoard"),
                   "addBoard", "AddBoard");
}

const char* SlatrixControllerImpl::GetCurrentBoard()
{
    ScopeTrace trace("SlatrixControllerImpl::GetCurrentBoard");
    return AskText(slots_.getCurrentBoard, currentBoardResult_, GetterScript("getCurrentBoard()", "GetCurrentBoard"),
                   "getCurrentBoard", "GetCurrentBoard");
}

SlatrixList* SlatrixControllerImpl::GetBoardList()
{
    ScopeTrace trace("SlatrixControllerImpl::GetBoardList");
    // The caller takes ownership of the released list. It is null when the value stays at the
    // empty fallback.
    return AskValue(slots_.getBoardList, GetterScript("getBoardList()", "GetBoardList"), "getBoardList", "GetBoardList",
                    kListWaitMs, std::unique_ptr<SlatrixListImpl>())
        .release();
}

const char* SlatrixControllerImpl::GetBoardRatio()
{
    ScopeTrace trace("SlatrixControllerImpl::GetBoardRatio");
    return AskText(slots_.getBoardRatio, boardRatioResult_, GetterScript("getBoardRatio()", "GetBoardRatio"),
                   "getBoardRatio", "GetBoardRatio");
}

uint32_t SlatrixControllerImpl::GetBoardScale()
{
    ScopeTrace trace("SlatrixControllerImpl::GetBoardScale");
    return AskValue(slots_.getBoardScale, GetterScript("getBoardScale()", "GetBoardScale"), "getBoardScale",
                    "GetBoardScale", kWaitMs, uint32_t(0));
}

SlatrixContentFitMode SlatrixControllerImpl::GetBoardContentFitMode()
{
    ScopeTrace trace("SlatrixControllerImpl::GetBoardContentFitMode");
    return static_cast<SlatrixContentFitMode>(
        AskValue(slots_.getBoardContentFitMode, GetterScript("getBoardContentFitMode()", "GetBoardContentFitMode"),
                 "getBoardContentFitMode", "GetBoardContentFitMode", kWaitMs, int32_t(0)));
}

const char* SlatrixControllerImpl::GetCurrentFile()
{
    ScopeTrace trace("SlatrixControllerImpl::GetCurrentFile");
    return AskText(slots_.getCurrentFile, currentFileResult_, GetterScript("getCurrentFile()", "GetCurrentFile"),
                   "getCurrentFile", "GetCurrentFile");
}

SlatrixFileInfo SlatrixControllerImpl::GetFileInfo(const char* fileId)
{
    ScopeTrace trace("SlatrixControllerImpl::GetFileInfo");
    bool answered = false;
    // Here the slot's value is only an answered flag; the file data itself is kept in
    // slots_.fileInfo.
    channel_.Ask(slots_.getFileInfo, GetterScriptPlain("getFileInfo(" + QuoteText(fileId) + ")", "GetFileInfo"),
                 "getFileInfo", "GetFileInfo", kListWaitMs, &answered);
    // The record is refilled only while a GetFileInfo call waits, so what it
    // points into stays put until the next answer.
    return answered ? slots_.fileInfo.ToFileInfo() : SlatrixFileInfoRecord::EmptyFileInfo();
}

SlatrixFileInfoList* SlatrixControllerImpl::GetFileInfoList()
{
    ScopeTrace trace("SlatrixControllerImpl::GetFileInfoList");
    // Ownership passes to the caller, and the result is null when no list was written.
    return AskValue(slots_.getFileInfoList, GetterScript("getFileInfoList()", "GetFileInfoList"), "getFileInfoList",
                    "GetFileInfoList", kListWaitMs, std::unique_ptr<SlatrixFileInfoListImpl>())
        .release();
}

SlatrixList* SlatrixControllerImpl::GetFileBoardList(const char* fileId)
{
    ScopeTrace trace("SlatrixControllerImpl::GetFileBoardList");
    // The file id is quoted into the script and the call waits for up to kListWaitMs. The caller
    // owns the released list.
    return AskValue(slots_.getFileBoardList,
                    GetterScriptPlain("getFileBoardList(" + QuoteText(fileId) + ")", "GetFileBoardList"),
                    "getFileBoardList", "GetFileBoardList", kListWaitMs, std::unique_ptr<SlatrixListImpl>())
        .release();
}
