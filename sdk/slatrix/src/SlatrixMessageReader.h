#pragma once

// Reads the "CppCallback" process messages that the render process sends for the
// board page's CppCallback calls: board events ("callback") go to the event
// dispatcher, getter answers ("result") fulfil the waiting getter's pending slot.
//
// Every entry that is used is type-checked first; a message of the wrong shape
// writes an ERROR line and is not used. Runs on the engine's UI thread; it keeps
// no state, takes only the pending slots' mutexes (one at a time) and never calls
// the host directly.

#include "SlatrixEngine.h"

#include <cstdint>

class SlatrixEventDispatcher;
struct SlatrixPendingSlots;

class SlatrixMessageReader {
public:
    SlatrixMessageReader(SlatrixEventDispatcher& events, SlatrixPendingSlots& slots);

    // False for a message of another name or of a wrong shape; true for every
    // message it took, also for an unknown kind, event or getter.
    bool Read(CefRefPtr<engine::CefProcessMessage> message);

private:
    bool ReadCallback(const CefRefPtr<CefListValue>& list);
    // tag: the script tag the message came with; a waiting getter takes only
    // the answer to its own script.
    bool ReadResult(const CefRefPtr<CefListValue>& list, uint32_t tag);

    SlatrixEventDispatcher& events_;
    SlatrixPendingSlots& slots_;
};
