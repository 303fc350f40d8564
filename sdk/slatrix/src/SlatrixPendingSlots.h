#pragma once

// The pending slots of a controller's 22 synchronous getters, and the file-info
// record that GetFileInfo hands out pointers into. Shared by the getters (which
// arm, wait and disarm) and the reader of the page's messages (which fulfils).

#include "PendingSlot.h"
#include "SlatrixFileInfoListImpl.h"
#include "SlatrixFileInfoRecord.h"
#include "SlatrixListImpl.h"
#include "SlatrixTypes.h"

#include <cstdint>
#include <memory>
#include <string>

struct SlatrixPendingSlots {
    PendingSlot<std::string> callExperimentalAPI;
    PendingSlot<bool> isDataSyncEnable;
    PendingSlot<bool> isDrawEnable;
    PendingSlot<SlatrixColor> getGlobalBackgroundColor;
    PendingSlot<SlatrixColor> getBackgroundColor;
    PendingSlot<int32_t> getToolType;
    PendingSlot<SlatrixColor> getBrushColor;
    PendingSlot<uint32_t> getBrushThin;
    PendingSlot<SlatrixColor> getTextColor;
    PendingSlot<uint32_t> getTextSize;
    PendingSlot<int32_t> getTextStyle;
    PendingSlot<std::string> getTextFamily;
    PendingSlot<std::string> addBoard;
    PendingSlot<std::string> getCurrentBoard;
    PendingSlot<std::string> getCurrentFile;
    PendingSlot<std::unique_ptr<SlatrixListImpl>> getBoardList;
    PendingSlot<std::string> getBoardRatio;
    PendingSlot<uint32_t> getBoardScale;
    PendingSlot<int32_t> getBoardContentFitMode;
    // The answer is the refill of fileInfo (done under the slot's mutex).
    PendingSlot<bool> getFileInfo;
    PendingSlot<std::unique_ptr<SlatrixFileInfoListImpl>> getFileInfoList;
    PendingSlot<std::unique_ptr<SlatrixListImpl>> getFileBoardList;

    // Written by the reader only while a GetFileInfo call waits, so the pointers
    // GetFileInfo returns stay valid until the next GetFileInfo answer.
    SlatrixFileInfoRecord fileInfo;
};
