#pragma once

// Records, enumerations and list objects that cross the interface between a host
// program and the whiteboard library. Host and library are built against this one
// declaration; the layout of every record is the natural layout of its fields.

#include <cstdint>

// An X11 window id (32 bits on the wire); 0 means "no window".
typedef uint32_t SlatrixWindowHandle;

// Enumerations: 32-bit signed numbers that the board page defines. The library
// passes them to the page as decimal numbers and reads them back as numbers; any
// int32 value may travel, the named ones are those the host uses.
enum SlatrixToolType : int32_t {
    SLATRIX_TOOL_TYPE_DEFAULT = 0,
    SLATRIX_TOOL_TYPE_PEN = 1,
    SLATRIX_TOOL_TYPE_ERASER = 2,
    SLATRIX_TOOL_TYPE_LINE = 4,
    SLATRIX_TOOL_TYPE_ELLIPSE = 5,
    SLATRIX_TOOL_TYPE_RECTANGLE = 6,
};

enum SlatrixTextStyle : int32_t {
    SLATRIX_TEXT_STYLE_DEFAULT = 0,
};

enum SlatrixContentFitMode : int32_t {
    SLATRIX_CONTENT_FIT_MODE_DEFAULT = 0,
};

// Codes of onSLXError: the page's own, plus the two the library raises itself.
enum SlatrixErrorCode : int32_t {
    SLATRIX_ERROR_PAGE_LOAD_FAILED = 1,    // the board page failed to load
    SLATRIX_ERROR_IM_CHANNEL_INVALID = 5,  // the board data-sync channel cannot be made
};

// Codes of onSLXWarning: the page's own, plus the one the library raises itself.
enum SlatrixWarningCode : int32_t {
    SLATRIX_WARNING_SYNC_DATA_SEND_FAILED = 2,
};

// Status of onSLXImageStatusChanged; every value belongs to the page.
enum SlatrixImageStatus : int32_t {};

// A colour as four bytes; a = 255 is opaque. Byte-aligned, so it packs directly
// after a preceding byte field.
struct SlatrixColor {
    uint8_t r;
    uint8_t g;
    uint8_t b;
    uint8_t a;
};

// Credentials for the cloud services; passed to SlatrixController::Init and read
// during that call only. The texts are UTF-8 and stay the caller's.
struct SlatrixAuthParam {
    int32_t sdkAppId = 0;
    const char* userId = nullptr;
    const char* userSig = nullptr;
};

// The board's start values; passed to SlatrixController::Init and read during that
// call only. The texts are UTF-8 and stay the caller's.
struct SlatrixInitParam {
    bool progressEnable = false;
    const char* ratio = "16:9";
    bool drawEnable = true;
    SlatrixColor globalBackgroundColor = {255, 255, 255, 255};
    SlatrixToolType toolType = SLATRIX_TOOL_TYPE_DEFAULT;
    SlatrixColor brushColor = {255, 0, 0, 255};
    uint32_t brushThin = 100;
    SlatrixColor textColor = {0, 0, 0, 255};
    uint32_t textSize = 320;
    SlatrixTextStyle textStyle = SLATRIX_TEXT_STYLE_DEFAULT;
    const char* textFamily = "sans-serif,serif,monospace";
    bool imSyncEnable = true;  // Init creates the board data-sync channel over IM
    bool dataSyncEnable = true;
    int32_t preloadDepth = 5;
    double smoothLevel = 0.1;
    SlatrixContentFitMode contentFitMode = SLATRIX_CONTENT_FIT_MODE_DEFAULT;
    const char* extraJson = nullptr;  // members of this JSON object override the init JSON's
};

class SlatrixBoardInfoList;

// One board. Returned by value; the texts point into the list that holds it.
struct SlatrixBoardInfo {
    const char* boardId;
    const char* backgroundUrl;
    SlatrixColor backgroundColor;
};

// One file shown on the board. Returned by value; the texts and boardInfoList point
// into a record the library owns (see the operation that returned it).
struct SlatrixFileInfo {
    const char* fid;
    const char* title;
    const char* downloadURL;
    int32_t currentPageIndex;
    int32_t pageCount;
    SlatrixBoardInfoList* boardInfoList;
};

// An ordered list of UTF-8 texts handed out by the library.
class SlatrixList {
protected:
    // First slot of the virtual table; the host never deletes a list directly.
    virtual ~SlatrixList() {}

public:
    // Number of elements.
    virtual uint32_t GetCount() = 0;
    // The element at index; "" (never null) when index >= GetCount(). The text stays
    // valid while the list lives.
    virtual const char* Get(uint32_t index) = 0;
    // Frees the list and its texts. Lists returned by a getter belong to the caller
    // until this call; lists passed to a callback belong to the library.
    virtual void Release() = 0;
};

// An ordered list of file infos returned by SlatrixController::GetFileInfoList.
class SlatrixFileInfoList {
protected:
    // First slot of the virtual table; the host never deletes a list directly.
    virtual ~SlatrixFileInfoList() {}

public:
    virtual uint32_t GetCount() = 0;
    // The element at index; all nulls and zeros when index >= GetCount(). Its
    // pointers stay valid while the list lives.
    virtual SlatrixFileInfo Get(uint32_t index) = 0;
    // Frees the list and everything in it; the caller owns the list until then.
    virtual void Release() = 0;
};

// The boards of one file. It has no Release: it lives and dies with the file info
// that holds it.
class SlatrixBoardInfoList {
protected:
    // First slot of the virtual table; the host never deletes a list directly.
    virtual ~SlatrixBoardInfoList() {}

public:
    virtual uint32_t GetCount() = 0;
    // The element at index; all nulls and zeros when index >= GetCount().
    virtual SlatrixBoardInfo Get(uint32_t index) = 0;
};
