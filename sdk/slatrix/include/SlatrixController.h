#pragma once

// The whiteboard controller a host receives from CreateSlatrixController. It shows
// the board page in one embedded browser and drives it by JavaScript.
//
// What every operation may be relied on for:
// - Threads: any thread may call; the host calls from its main thread. Operations
//   that use the browser are serialised per controller; never call a getter on the
//   engine's UI thread (that is, from inside a browser handler).
// - Commands return at once; they do nothing while there is no browser (before Init
//   has created it, or after it closed). Script errors in the page are not reported.
// - Getters wait for the page for 500 ms (1000 ms for GetBoardList, GetFileBoardList,
//   GetFileInfo, GetFileInfoList). Without a browser they return at once null, false,
//   0, colour {0, 0, 0, 0} or a file info of nulls and zeros; after a time-out the
//   same, except that text getters return "" instead of null.
// - A text returned by a getter stays owned by the controller and unchanged until the
//   calling thread's next call of the same getter or the controller's destruction;
//   calls of the same getter on other threads leave it alone. Lists returned by
//   getters belong to the caller, who frees them with Release.
// - Text arguments are UTF-8; null counts as "". They reach the page unchanged.
// - The object is released only through DestroySlatrixController.
//
// The order of the operations is the order of the virtual table and is fixed.

#include "SlatrixCallback.h"
#include "SlatrixTypes.h"

class SlatrixController {
protected:
    // Slot 0. The host never deletes a controller; DestroySlatrixController does.
    virtual ~SlatrixController() {}

public:
    // Registers a callback (not owned; null is ignored). A callback already held is
    // moved to the end of the list, so it is held once and called last.
    virtual void AddCallback(SlatrixCallback* callback) = 0;
    // Removes a callback if it is held; takes effect from the next event.
    virtual void RemoveCallback(SlatrixCallback* callback) = 0;
    // Builds the board's init data and starts creating the browser with the board
    // page; returns at once. The board is ready when onSLXInit arrives. Problems
    // arrive as onSLXError (1: page load failed, 5: no data-sync channel).
    virtual void Init(const SlatrixAuthParam& auth, uint32_t classId, const SlatrixInitParam& param) = 0;
    // The X11 window of the browser (windowed mode), which the host re-parents into
    // its own widget; 0 without a browser and in offscreen mode.
    virtual SlatrixWindowHandle GetBoardRenderView() = 0;
    // Hands board data received from another board to the page.
    virtual void AddSyncData(const char* data) = 0;
    virtual void SetDataSyncEnable(bool enable) = 0;
    virtual bool IsDataSyncEnable() = 0;
    virtual void Reset() = 0;
    // Stores the view rectangle (offscreen frames take its size) and moves and
    // sizes the browser's window within its parent.
    virtual void SetBoardRenderViewPos(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    // Runs the expression in the page and returns its value as JSON text; null for a
    // null expression.
    virtual const char* CallExperimentalAPI(const char* expression) = 0;
    virtual void SetDrawEnable(bool enable) = 0;
    virtual bool IsDrawEnable() = 0;
    virtual void SetGlobalBackgroundColor(const SlatrixColor& color) = 0;
    virtual SlatrixColor GetGlobalBackgroundColor() = 0;
    virtual void SetBackgroundColor(const SlatrixColor& color) = 0;
    virtual SlatrixColor GetBackgroundColor() = 0;
    virtual void SetToolType(SlatrixToolType type) = 0;
    virtual SlatrixToolType GetToolType() = 0;
    virtual void SetBrushColor(const SlatrixColor& color) = 0;
    virtual SlatrixColor GetBrushColor() = 0;
    virtual void SetBrushThin(uint32_t thin) = 0;
    virtual uint32_t GetBrushThin() = 0;
    virtual void SetTextColor(const SlatrixColor& color) = 0;
    virtual SlatrixColor GetTextColor() = 0;
    virtual void SetTextSize(uint32_t size) = 0;
    virtual uint32_t GetTextSize() = 0;
    virtual void SetTextStyle(SlatrixTextStyle style) = 0;
    virtual SlatrixTextStyle GetTextStyle() = 0;
    virtual void SetTextFamily(const char* family) = 0;
    virtual const char* GetTextFamily() = 0;
    virtual void Clear(bool clearBackground) = 0;
    // A local file is read on the engine's file thread and sent as data; anything
    // else (a URL) is sent as given, and the host also gets onSLXFileUploadStatus
    // with status 2 and the reading failure.
    virtual void SetBackgroundImage(const char* urlOrPath, int32_t mode) = 0;
    virtual void SetBackgroundH5(const char* url) = 0;
    virtual void Undo() = 0;
    virtual void Redo() = 0;
    // Returns the new board's id.
    virtual const char* AddBoard(const char* url) = 0;
    virtual void DeleteBoard(const char* boardId) = 0;
    virtual void PrevStep() = 0;
    virtual void NextStep() = 0;
    virtual void PrevBoard(bool resetStep) = 0;
    virtual void NextBoard(bool resetStep) = 0;
    virtual void GotoBoard(const char* boardId, bool resetStep) = 0;
    virtual const char* GetCurrentBoard() = 0;
    // The board ids; the caller frees the list with Release.
    virtual SlatrixList* GetBoardList() = 0;
    virtual void SetBoardRatio(const char* ratio) = 0;
    virtual const char* GetBoardRatio() = 0;
    virtual void SetBoardScale(uint32_t scale) = 0;
    virtual uint32_t GetBoardScale() = 0;
    virtual void SetBoardContentFitMode(SlatrixContentFitMode mode) = 0;
    virtual SlatrixContentFitMode GetBoardContentFitMode() = 0;
    // Like SetBackgroundImage: a local file goes as data, anything else as given.
    virtual void AddFile(const char* urlOrPath) = 0;
    virtual void AddH5PPTFile(const char* url) = 0;
    virtual void DeleteFile(const char* fileId) = 0;
    virtual void SwitchFile(const char* fileId) = 0;
    virtual const char* GetCurrentFile() = 0;
    // The file's info; its pointers stay valid until the next GetFileInfo answer.
    virtual SlatrixFileInfo GetFileInfo(const char* fileId) = 0;
    // The caller frees the list with Release.
    virtual SlatrixFileInfoList* GetFileInfoList() = 0;
    // The file's board ids; the caller frees the list with Release.
    virtual SlatrixList* GetFileBoardList(const char* fileId) = 0;
    virtual void ClearFileDraws(const char* fileId) = 0;
};
