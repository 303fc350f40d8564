/*
 * A SlatrixController test double that keeps the drawing state the tool widgets set, namely draw
 * enable, tool type, brush colour and brush thinness, in public fields, and counts Undo and Redo
 * calls. A test drives a widget and then reads these fields directly. The getters for those values
 * return what was last set, so a widget that reads back sees its own writes. Every other override
 * does nothing and returns a value-initialised result: false, zero, nullptr or an empty struct.
 */
#pragma once

#include "SlatrixController.h"

// Keeps what the tools set; everything else answers empty.
class RecordingBoard : public SlatrixController {
public:
    // Drawing starts disabled, and the tool starts as the pen, until a widget changes them.
    bool drawEnable = false;
    SlatrixToolType toolType = SLATRIX_TOOL_TYPE_PEN;
    // The brush colour is all zero until SetBrushColor runs.
    SlatrixColor brushColor{0, 0, 0, 0};
    uint32_t brushThin = 0;
    // Counts only, with no stack behind them: each Undo or Redo adds one, and no drawing is
    // undone.
    int undos = 0;
    int redos = 0;

    void SetDrawEnable(bool enable) override { drawEnable = enable; }
    bool IsDrawEnable() override { return drawEnable; }
    void SetToolType(SlatrixToolType type) override { toolType = type; }
    SlatrixToolType GetToolType() override { return toolType; }
    void SetBrushColor(const SlatrixColor& color) override { brushColor = color; }
    void SetBrushThin(uint32_t thin) override { brushThin = thin; }
    void Undo() override { ++undos; }
    void Redo() override { ++redos; }

    // Callbacks are not stored, so no board event ever reaches the code under test.
    void AddCallback(SlatrixCallback*) override {}
    void RemoveCallback(SlatrixCallback*) override {}
    void Init(const SlatrixAuthParam&, uint32_t, const SlatrixInitParam&) override {}
    // An empty handle, so there is no render view to place or show.
    SlatrixWindowHandle GetBoardRenderView() override { return {}; }
    void AddSyncData(const char*) override {}
    void SetDataSyncEnable(bool) override {}
    bool IsDataSyncEnable() override { return {}; }
    void Reset() override {}
    void SetBoardRenderViewPos(int32_t, int32_t, int32_t, int32_t) override {}
    // Every const char* getter here returns nullptr, not an empty string.
    const char* CallExperimentalAPI(const char*) override { return {}; }
    void SetGlobalBackgroundColor(const SlatrixColor&) override {}
    SlatrixColor GetGlobalBackgroundColor() override { return {}; }
    void SetBackgroundColor(const SlatrixColor&) override {}
    SlatrixColor GetBackgroundColor() override { return {}; }
    // Only the brush colour and brush thinness read back what was set; the other colour and text
    // getters answer empty whatever was passed to their setters.
    SlatrixColor GetBrushColor() override { return brushColor; }
    uint32_t GetBrushThin() override { return brushThin; }
    void SetTextColor(const SlatrixColor&) override {}
    SlatrixColor GetTextColor() override { return {}; }
    void SetTextSize(uint32_t) override {}
    uint32_t GetTextSize() override { return {}; }
    void SetTextStyle(SlatrixTextStyle) override {}
    SlatrixTextStyle GetTextStyle() override { return {}; }
    void SetTextFamily(const char*) override {}
    const char* GetTextFamily() override { return {}; }
    void Clear(bool) override {}
    void SetBackgroundImage(const char*, int32_t) override {}
    void SetBackgroundH5(const char*) override {}
    const char* AddBoard(const char*) override { return {}; }
    void DeleteBoard(const char*) override {}
    void PrevStep() override {}
    void NextStep() override {}
    void PrevBoard(bool) override {}
    void NextBoard(bool) override {}
    void GotoBoard(const char*, bool) override {}
    const char* GetCurrentBoard() override { return {}; }
    // List getters return nullptr, so no boards or files are ever listed.
    SlatrixList* GetBoardList() override { return {}; }
    void SetBoardRatio(const char*) override {}
    const char* GetBoardRatio() override { return {}; }
    void SetBoardScale(uint32_t) override {}
    uint32_t GetBoardScale() override { return {}; }
    void SetBoardContentFitMode(SlatrixContentFitMode) override {}
    SlatrixContentFitMode GetBoardContentFitMode() override { return {}; }
    void AddFile(const char*) override {}
    void AddH5PPTFile(const char*) override {}
    void DeleteFile(const char*) override {}
    void SwitchFile(const char*) override {}
    const char* GetCurrentFile() override { return {}; }
    SlatrixFileInfo GetFileInfo(const char*) override { return {}; }
    SlatrixFileInfoList* GetFileInfoList() override { return {}; }
    SlatrixList* GetFileBoardList(const char*) override { return {}; }
    void ClearFileDraws(const char*) override {}
};
