/*
 * Decodes the page's CppCallback process messages by position: entry 0 picks callback or result,
 * entry 1 names the event or getter, and later entries carry its arguments. Events go to the
 * dispatcher's handlers, with the arguments reordered to fit their signatures. Results hand a
 * value maker and the message's script tag to the matching pending slot. Each entry's count and
 * type are checked before it is read, and a failed check logs an error and returns false. An
 * unrecognised name is accepted and returns true.
 */
#include "SlatrixMessageReader.h"

#include "LogText.h"
#include "SlatrixColorText.h"
#include "SlatrixEventDispatcher.h"
#include "SlatrixFileInfoParser.h"
#include "SlatrixPendingSlots.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

using engine::CefValueType;
using engine::VTYPE_BOOL;
using engine::VTYPE_DICTIONARY;
using engine::VTYPE_DOUBLE;
using engine::VTYPE_INT;
using engine::VTYPE_LIST;
using engine::VTYPE_STRING;

namespace {

using List = CefRefPtr<CefListValue>;

// Only a lower bound, so extra trailing entries are tolerated.
bool CheckSize(const List& list, size_t minimum)
{
    if (list->GetSize() >= minimum)
        return true;
    LOG(ERROR) << "OnProcessMessageReceived: wrong size, expect " << minimum << " received " << list->GetSize();
    return false;
}

// Logs the index and both numeric type codes so a mismatch can be traced.
bool CheckType(const List& list, size_t index, CefValueType expected)
{
    const CefValueType type = list->GetType(index);
    if (type == expected)
        return true;
    LOG(ERROR) << "OnProcessMessageReceived: wrong type, index " << index << " expect " << static_cast<int>(expected)
               << " received " << static_cast<int>(type);
    return false;
}

// The first of the two indices that holds a string; the type error names the
// later one when neither does.
bool PickString(const List& list, size_t first, size_t second, size_t* picked)
{
    // When both fail, only the fallback index is logged; for SLX_SETBACKGROUNDIMAGE with neither
    // entry 3 nor entry 2 a string, the error names index 2.
    if (list->GetType(first) == VTYPE_STRING) {
        *picked = first;
        return true;
    }
    if (!CheckType(list, second, VTYPE_STRING))
        return false;
    *picked = second;
    return true;
}

// The page's numbers that are not finite read as 0; others are truncated toward
// zero into the 32-bit range.
int32_t TruncateToInt(double value)
{
    // NaN and infinities give 0; 3.9 gives 3, -3.9 gives -3 and 5e9 clamps to 2147483647, so the
    // final cast only sees in-range values.
    if (!std::isfinite(value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

std::unique_ptr<SlatrixListImpl> MakeTextList(const List& entries)
{
    auto list = std::make_unique<SlatrixListImpl>();
    // A null list gives an empty list; a non-string entry becomes an empty text, which keeps
    // positions aligned with the page's list.
    const size_t count = entries ? entries->GetSize() : 0;
    for (size_t i = 0; i < count; ++i)
        list->Append(entries->GetType(i) == VTYPE_STRING ? entries->GetString(i).ToString() : std::string());
    return list;
}

SlatrixColor ColorOf(const List& list)
{
    // Callers check that entry 2 is a string before this runs.
    return slatrix::ParseColorText(list->GetString(2).ToString());
}

}  // namespace

// Keeps references only, so the dispatcher and the slots must outlive the reader.
SlatrixMessageReader::SlatrixMessageReader(SlatrixEventDispatcher& events, SlatrixPendingSlots& slots)
    : events_(events),
      slots_(slots)
{
}

bool SlatrixMessageReader::Read(CefRefPtr<engine::CefProcessMessage> message)
{
    // Another name returns false, which tells it apart from a message that was taken.
    if (!message || message->GetName() != CefString("CppCallback"))
        return false;
    const List list = message->GetArgumentList();
    if (!list)
        return false;
    // Entry 0 must be a string naming the kind; an unknown kind is accepted with true and ignored.
    if (!CheckSize(list, 1) || !CheckType(list, 0, VTYPE_STRING))
        return false;
    const std::string kind = list->GetString(0).ToString();
    if (kind == "callback")
        return ReadCallback(list);
    // The script tag travels with the answer, so only the getter that ran that script takes it.
    if (kind == "result")
        return ReadResult(list, message->GetScriptTag());
    return true;
}

bool SlatrixMessageReader::ReadCallback(const List& list)
{
    // Entry 1 is the event name; each branch checks exactly the entries it reads before calling
    // the dispatcher.
    if (!CheckSize(list, 2) || !CheckType(list, 1, VTYPE_STRING))
        return false;
    const std::string name = list->GetString(1).ToString();
    // The name comes from the page, so it is escaped before logging.
    LOG(INFO) << "Received callback: " << common::EscapedForLog(name);

    // For both events, entry 2 is the integer code and entry 3 the text.
    if (name == "SLX_ERROR" || name == "SLX_WARNING") {
        if (!CheckSize(list, 4) || !CheckType(list, 2, VTYPE_INT) || !CheckType(list, 3, VTYPE_STRING))
            return false;
        if (name == "SLX_ERROR")
            events_.onError(list->GetInt(2), list->GetString(3));
        else
            events_.onWarning(list->GetInt(2), list->GetString(3));
        return true;
    }
    // These events carry nothing beyond the name.
    if (name == "SLX_INIT") {
        events_.onInit();
        return true;
    }
    if (name == "SLX_HISTROYDATA_SYNCCOMPLETED") {
        events_.onHistroyDataSyncCompleted();
        return true;
    }
    if (name == "SLX_SYNCDATA") {
        if (!CheckSize(list, 3) || !CheckType(list, 2, VTYPE_STRING))
            return false;
        events_.onSyncData(list->GetString(2));
        return true;
    }
    // Entry 2 holds the board ids and entry 3 a text; the list is built on the heap and its
    // content passed to the handler as an rvalue.
    if (name == "SLX_ADDBOARD" || name == "SLX_DELETEBOARD") {
        if (!CheckSize(list, 4) || !CheckType(list, 2, VTYPE_LIST) || !CheckType(list, 3, VTYPE_STRING))
            return false;
        std::unique_ptr<SlatrixListImpl> boards = MakeTextList(list->GetList(2));
        if (name == "SLX_ADDBOARD")
            events_.onAddBoard(std::move(*boards), list->GetString(3));
        else
            events_.onDeleteBoard(std::move(*boards), list->GetString(3));
        return true;
    }
    if (name == "SLX_GOTOBOARD") {
        if (!CheckSize(list, 4) || !CheckType(list, 2, VTYPE_STRING) || !CheckType(list, 3, VTYPE_STRING))
            return false;
        events_.onGotoBoard(list->GetString(2), list->GetString(3));
        return true;
    }
    if (name == "SLX_OPERATE_CANUNDO_STATUS_CHANGED" || name == "SLX_OPERATE_CANREDO_STATUS_CHANGED") {
        if (!CheckSize(list, 3) || !CheckType(list, 2, VTYPE_BOOL))
            return false;
        if (name == "SLX_OPERATE_CANUNDO_STATUS_CHANGED")
            events_.onUndoStatusChanged(list->GetBool(2));
        else
            events_.onRedoStatusChanged(list->GetBool(2));
        return true;
    }
    // The four file events share one shape: the file id text in entry 2.
    if (name == "SLX_ADDFILE" || name == "SLX_ADDH5PPTFILE" || name == "SLX_DELETEFILE" || name == "SLX_SWITCHFILE") {
        if (!CheckSize(list, 3) || !CheckType(list, 2, VTYPE_STRING))
            return false;
        const CefString fileId = list->GetString(2);
        if (name == "SLX_ADDFILE")
            events_.onAddFile(fileId);
        else if (name == "SLX_ADDH5PPTFILE")
            events_.onAddH5PPTFile(fileId);
        else if (name == "SLX_DELETEFILE")
            events_.onDeleteFile(fileId);
        else
            events_.onSwitchFile(fileId);
        return true;
    }
    if (name == "SLX_IMAGE_STATUS_CHANGED" || name == "SLX_H5BACKGROUND_STATUS_CHANGED") {
        if (!CheckSize(list, 5) || !CheckType(list, 2, VTYPE_INT) || !CheckType(list, 3, VTYPE_STRING) ||
            !CheckType(list, 4, VTYPE_STRING))
            return false;
        // The handlers take the two texts first and the integer last, so entries 3, 4 and 2 are
        // passed in that order.
        if (name == "SLX_IMAGE_STATUS_CHANGED")
            events_.onImageStatusChanged(list->GetString(3), list->GetString(4), list->GetInt(2));
        else
            events_.onBackgroundH5StatusChanged(list->GetString(3), list->GetString(4), list->GetInt(2));
        return true;
    }
    if (name == "SLX_SETBACKGROUNDIMAGE") {
        size_t urlIndex = 0;
        // The URL comes from entry 3 when it is a string, else from entry 2; four entries are
        // required either way.
        if (!CheckSize(list, 4) || !PickString(list, 3, 2, &urlIndex))
            return false;
        events_.onSetBackgroundImage(list->GetString(urlIndex));
        return true;
    }
    if (name == "SLX_FILEUPLOADPROGRESS") {
        // Entry 5 is neither checked nor read; entry 4 is a double cut down by TruncateToInt, so
        // 42.7 becomes 42, and entry 6 gives the first handler argument.
        if (!CheckSize(list, 7) || !CheckType(list, 2, VTYPE_INT) || !CheckType(list, 3, VTYPE_INT) ||
            !CheckType(list, 4, VTYPE_DOUBLE) || !CheckType(list, 6, VTYPE_STRING))
            return false;
        events_.onFileUploadProgress(list->GetString(6), list->GetInt(2), list->GetInt(3),
                                     TruncateToInt(list->GetDouble(4)));
        return true;
    }
    if (name == "SLX_FILEUPLOADSTATUS") {
        size_t pathIndex = 0;
        // The path comes from entry 4 if it is a string, else entry 5; entries 2 and 3 give the
        // integer and text passed after it.
        if (!CheckSize(list, 6) || !CheckType(list, 2, VTYPE_INT) || !CheckType(list, 3, VTYPE_STRING) ||
            !PickString(list, 4, 5, &pathIndex))
            return false;
        events_.onFileUploadStatus(list->GetString(pathIndex), list->GetInt(2), list->GetString(3));
        return true;
    }
    // Unknown event names are logged above and accepted.
    return true;
}

bool SlatrixMessageReader::ReadResult(const List& list, uint32_t tag)
{
    // Entry 1 names the getter; entry 2 holds its answer.
    if (!CheckSize(list, 2) || !CheckType(list, 1, VTYPE_STRING))
        return false;
    const std::string name = list->GetString(1).ToString();
    LOG(INFO) << "Received result: " << common::EscapedForLog(name);

    // Checks the answer's shape, then fulfils the slot with make() when a getter
    // waits for it.
    auto answer = [&list, tag](auto& slot, CefValueType type, auto make) {
        // Every answer needs at least three entries, even when its type goes unchecked.
        if (!CheckSize(list, 3))
            return false;
        // VTYPE_INVALID skips the type check for answers where any JSON value is acceptable.
        if (type != engine::VTYPE_INVALID && !CheckType(list, 2, type))
            return false;
        // make is passed uncalled, so building the value is left to Fulfil along with the tag.
        slot.Fulfil(tag, make);
        return true;
    };
    // Each maker reads entry 2 after its type has been checked; integers are cast to the slot's
    // width, so -1 read for an unsigned getter becomes 4294967295.
    auto text = [&list] { return list->GetString(2).ToString(); };
    auto color = [&list] { return ColorOf(list); };
    auto flag = [&list] { return list->GetBool(2); };
    auto number = [&list] { return static_cast<int32_t>(list->GetInt(2)); };
    auto unsignedNumber = [&list] { return static_cast<uint32_t>(list->GetInt(2)); };
    auto textList = [&list] { return MakeTextList(list->GetList(2)); };

    if (name == "CallExperimentalAPI") {
        // Any type; the value comes back as its JSON text.
        return answer(slots_.callExperimentalAPI, engine::VTYPE_INVALID,
                      [&list] { return CefWriteJSON(list->GetValue(2), engine::JSON_WRITER_DEFAULT).ToString(); });
    }
    if (name == "IsDataSyncEnable")
        return answer(slots_.isDataSyncEnable, VTYPE_BOOL, flag);
    if (name == "IsDrawEnable")
        return answer(slots_.isDrawEnable, VTYPE_BOOL, flag);
    if (name == "GetGlobalBackgroundColor")
        return answer(slots_.getGlobalBackgroundColor, VTYPE_STRING, color);
    if (name == "GetBackgroundColor")
        return answer(slots_.getBackgroundColor, VTYPE_STRING, color);
    if (name == "GetToolType")
        return answer(slots_.getToolType, VTYPE_INT, number);
    if (name == "GetBrushColor")
        return answer(slots_.getBrushColor, VTYPE_STRING, color);
    if (name == "GetBrushThin")
        return answer(slots_.getBrushThin, VTYPE_INT, unsignedNumber);
    if (name == "GetTextColor")
        return answer(slots_.getTextColor, VTYPE_STRING, color);
    if (name == "GetTextSize")
        return answer(slots_.getTextSize, VTYPE_INT, unsignedNumber);
    if (name == "GetTextStyle")
        return answer(slots_.getTextStyle, VTYPE_INT, number);
    if (name == "GetTextFamily")
        return answer(slots_.getTextFamily, VTYPE_STRING, text);
    if (name == "AddBoard")
        return answer(slots_.addBoard, VTYPE_STRING, text);
    if (name == "GetCurrentBoard")
        return answer(slots_.getCurrentBoard, VTYPE_STRING, text);
    if (name == "GetCurrentFile")
        return answer(slots_.getCurrentFile, VTYPE_STRING, text);
    if (name == "GetBoardList")
        return answer(slots_.getBoardList, VTYPE_LIST, textList);
    if (name == "GetBoardRatio")
        return answer(slots_.getBoardRatio, VTYPE_STRING, text);
    if (name == "GetBoardScale")
        return answer(slots_.getBoardScale, VTYPE_INT, unsignedNumber);
    if (name == "GetBoardContentFitMode")
        return answer(slots_.getBoardContentFitMode, VTYPE_INT, number);
    if (name == "GetFileInfo") {
        // The maker parses into the fileInfo record kept in the slots and yields only true; that
        // record holds the answer itself.
        SlatrixPendingSlots& slots = slots_;
        return answer(slots_.getFileInfo, VTYPE_DICTIONARY, [&list, &slots] {
            slatrix::ParseFileInfo(list->GetDictionary(2), &slots.fileInfo);
            return true;
        });
    }
    if (name == "GetFileInfoList") {
        return answer(slots_.getFileInfoList, VTYPE_LIST, [&list] {
            // Non-dictionary entries are dropped, so the list can hold fewer records than the page
            // sent.
            auto infos = std::make_unique<SlatrixFileInfoListImpl>();
            const List entries = list->GetList(2);
            for (size_t i = 0; i < entries->GetSize(); ++i) {
                if (entries->GetType(i) != VTYPE_DICTIONARY)
                    continue;
                SlatrixFileInfoRecord record;
                slatrix::ParseFileInfo(entries->GetDictionary(i), &record);
                infos->Append(std::move(record));
            }
            return infos;
        });
    }
    if (name == "GetFileBoardList")
        return answer(slots_.getFileBoardList, VTYPE_LIST, textList);
    // An unknown getter name is accepted and fulfils nothing.
    return true;
}
