// The render process's "CppCallback" messages as the page shapes them: the
// input is the JSON text of the argument list. Every getter waits while the
// message is read, so answers of every kind are converted and delivered, and
// board events reach a callback on this (the main) thread.

#include "LogSink.h"
#include "SlatrixEngine.h"
#include "SlatrixEventDispatcher.h"
#include "SlatrixMessageReader.h"
#include "SlatrixNotifyWindow.h"
#include "SlatrixPendingSlots.h"

#include <chrono>
#include <cstdint>
#include <future>
#include <string>
#include <tuple>
#include <utility>

namespace {

// Stands for the controller that owns the dispatcher.
class Owner : public CefBaseRefCounted {
public:
    // Reference counting is a no-op here: the owner is a static that lives for the whole process,
    // so the dispatcher can hold a pointer to it without any count to keep.
    void AddRef() const override {}
    bool Release() const override { return false; }
    bool HasOneRef() const override { return true; }
    bool HasAtLeastOneRef() const override { return true; }
};

// Reads every text it is handed, as a host would.
class ReadingCallback : public SlatrixCallback {
public:
    // Running total of the bytes of every text handed to the callback, so each text is read to its
    // end.
    size_t seen = 0;
    void onSLXError(SlatrixErrorCode, const char* msg) override { Read(msg); }
    void onSLXWarning(SlatrixWarningCode, const char* msg) override { Read(msg); }
    void onSLXInit() override {}
    void onSLXSyncData(const char* data) override { Read(data); }
    void onSLXImageStatusChanged(const char* boardId, const char* url, SlatrixImageStatus) override
    {
        Read(boardId);
        Read(url);
    }
    void onSLXSetBackgroundImage(const char* url) override { Read(url); }
    void onSLXH5BackgroundStatusChanged(const char* a, const char* b, int32_t) override
    {
        Read(a);
        Read(b);
    }
    void onSLXAddBoard(SlatrixList* ids, const char* fileId) override
    {
        ReadList(ids);
        Read(fileId);
    }
    void onSLXDeleteBoard(SlatrixList* ids, const char* fileId) override
    {
        ReadList(ids);
        Read(fileId);
    }
    void onSLXGotoBoard(const char* boardId, const char* fileId) override
    {
        Read(boardId);
        Read(fileId);
    }
    void onSLXAddFile(const char* fileId) override { Read(fileId); }
    void onSLXAddH5PPTFile(const char* fileId) override { Read(fileId); }
    void onSLXDeleteFile(const char* fileId) override { Read(fileId); }
    void onSLXSwitchFile(const char* fileId) override { Read(fileId); }
    void onSLXFileUploadProgress(const char* path, int32_t, int32_t, int32_t) override { Read(path); }
    void onSLXFileUploadStatus(const char* path, int32_t, const char* msg) override
    {
        Read(path);
        Read(msg);
    }

private:
    // A null text counts as empty, so a callback handed no string adds nothing.
    void Read(const char* text) { seen += std::string(text ? text : "").size(); }
    void ReadList(SlatrixList* list)
    {
        for (uint32_t i = 0; list && i <= list->GetCount(); ++i)
            Read(list->Get(i));
    }
};

// Arms every slot, reads the message, then takes and drops what arrived.
template <class... Slots>
void ReadWhileWaiting(SlatrixMessageReader& reader, CefRefPtr<engine::CefProcessMessage> message, Slots&... slots)
{
    // Every slot is armed before the message is read, so any answer the reader delivers has a
    // future waiting for it. The futures stay together in one tuple until all of them have been
    // looked at.
    auto futures = std::make_tuple(slots.Arm()...);
    reader.Read(message);
    auto take = [](auto& future) {
        // A zero wait only polls. A slot this message did not answer never blocks the input, and
        // get() is called only on a future that is ready.
        if (future.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            (void)future.get();
    };
    // The fold takes each future in tuple order. Each slot is disarmed only after all the futures
    // have been looked at.
    std::apply([&take](auto&... future) { (take(future), ...); }, futures);
    (..., slots.Disarm());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Logging is turned off for each input before anything is parsed.
    engine::internal::LogSink::SetMinLevel(engine::logging::LOG_DISABLE);
    // The static's initializer makes the notify window once per process, and every later input
    // reuses it.
    static bool made = SlatrixNotifyWindow::Instance().Make();
    (void)made;
    CefRefPtr<CefValue> value = CefParseJSON(data, size, engine::JSON_PARSER_RFC);
    // Only a JSON list can be an argument list, so unreadable text or any other value is dropped.
    if (!value || value->GetType() != engine::VTYPE_LIST)
        return 0;
    CefRefPtr<engine::CefProcessMessage> message = engine::CefProcessMessage::Create("CppCallback");
    CefRefPtr<CefListValue> arguments = value->GetList();
    // Each parsed element is copied into the message's argument list at the same index. For
    // example, ["x", 1] gives argument 0 "x" and argument 1 the integer 1.
    for (size_t i = 0; i < arguments->GetSize(); ++i)
        message->GetArgumentList()->SetValue(i, arguments->GetValue(i));

    static Owner owner;
    // The dispatcher, callback, slots and reader are made anew for each input. Only the owner and
    // the notify window are shared between inputs.
    SlatrixEventDispatcher events(&owner);
    ReadingCallback callback;
    events.AddCallback(&callback);
    SlatrixPendingSlots slots;
    SlatrixMessageReader reader(events, slots);
    ReadWhileWaiting(reader, message, slots.callExperimentalAPI, slots.isDataSyncEnable, slots.isDrawEnable,
                     slots.getGlobalBackgroundColor, slots.getBackgroundColor, slots.getToolType, slots.getBrushColor,
                     slots.getBrushThin, slots.getTextColor, slots.getTextSize, slots.getTextStyle, slots.getTextFamily,
                     slots.addBoard, slots.getCurrentBoard, slots.getCurrentFile, slots.getBoardList,
                     slots.getBoardRatio, slots.getBoardScale, slots.getBoardContentFitMode, slots.getFileInfo,
                     slots.getFileInfoList, slots.getFileBoardList);
    // What GetFileInfo hands out after an answer.
    const SlatrixFileInfo info = slots.fileInfo.ToFileInfo();
    // The board list is walked only when ToFileInfo handed one out.
    if (info.boardInfoList)
        for (uint32_t i = 0; i <= info.boardInfoList->GetCount(); ++i)
            (void)info.boardInfoList->Get(i);
    // Every input counts as handled, whether or not the message held anything the reader knew.
    return 0;
}
