#pragma once

// A controller's browsers and the JavaScript command channel into the board page.
//
// The channel holds the browser that commands and getters go to (the one created
// last, popups included) and keeps every browser of the controller until it has
// closed, so that closing the controller closes them all. Every operation that
// uses the held browser holds the browser mutex for its whole run, so operations
// on one controller are serialised; a getter holds it while it waits.
//
// Commands are fire and forget. A getter arms its pending slot, runs its script
// and waits at most its wait time for the page's answer (which the message reader
// delivers on the engine's UI thread; the reader never takes the browser mutex).
// Each getter script runs with a tag of its own, which the engine puts on what
// the page sends while that script runs: an answer that comes after its getter
// gave up carries the old tag and is not taken by the next call.
// Never call a getter on the engine's UI thread.

#include "PendingSlot.h"
#include "SlatrixEngine.h"

#include <mutex>
#include <string>
#include <vector>

class SlatrixCommandChannel {
public:
    enum class Answer { NoBrowser, Answered, TimedOut };

    SlatrixCommandChannel() = default;
    SlatrixCommandChannel(const SlatrixCommandChannel&) = delete;
    SlatrixCommandChannel& operator=(const SlatrixCommandChannel&) = delete;

    // A new browser of the controller (engine UI thread): it becomes the held
    // browser. After Close it is closed at once instead.
    void HoldBrowser(CefRefPtr<CefBrowser> browser);
    // A browser has closed (engine UI thread): it is forgotten and the controller
    // holds no browser any more, whichever browser it was.
    void DropBrowser(CefRefPtr<CefBrowser> browser);
    // Detaches the window of every browser of the controller and closes them
    // (without forcing); browsers that arrive later are closed as they come. Any
    // thread.
    void Close();

    // Command form: "this.board.<jsName>(<arguments>);" under "board://<jsName>" in
    // the held browser's main frame; nothing without a browser. Any thread.
    void Run(const char* jsName, const std::string& arguments);
    // Runs script under "board://<urlName>" as it is (the local-file commands).
    void RunScript(const std::string& script, const char* urlName);

    // Getter form: arms slot, runs script under "board://<urlName>", waits up to
    // waitMs. Answered: *value is the page's answer. TimedOut: the ERROR line
    // "Call <methodName> Timeout!" is written and *value is untouched. NoBrowser:
    // nothing runs and nothing is written. Any thread but the engine's UI thread.
    template <class T>
    Answer Ask(PendingSlot<T>& slot, const std::string& script, const char* urlName, const char* methodName, int waitMs,
               T* value)
    {
        return Ask(slot, script, urlName, methodName, waitMs, value, [](Answer, T&) {});
    }

    // The same, then keep(answer, *value) while the browser mutex is still held,
    // so that what one getter keeps for its callers is written by one call at a
    // time, whichever threads call it.
    template <class T, class Keep>
    Answer Ask(PendingSlot<T>& slot, const std::string& script, const char* urlName, const char* methodName, int waitMs,
               T* value, Keep&& keep)
    {
        std::lock_guard<std::mutex> lock(browserMutex_);
        if (!browser_)
            return Answer::NoBrowser;
        const uint32_t tag = NextTag();
        std::future<T> future = slot.Arm(tag);
        Execute(script, urlName, tag);
        const bool answered = PendingSlot<T>::Wait(future, waitMs, value);
        if (!answered)
            LogTimeout(methodName);
        slot.Disarm();
        const Answer answer = answered ? Answer::Answered : Answer::TimedOut;
        keep(answer, *value);
        return answer;
    }

    // Runs fn(held browser or null) under the browser mutex.
    template <class Fn>
    auto WithBrowser(Fn&& fn)
    {
        std::lock_guard<std::mutex> lock(browserMutex_);
        return fn(browser_);
    }

private:
    // With the browser mutex held and a browser present; tag 0 runs the script
    // untagged.
    void Execute(const std::string& script, const char* urlName, uint32_t tag = 0);
    // With the browser mutex held: a getter script's tag, never 0.
    uint32_t NextTag();
    static void LogTimeout(const char* methodName);
    static void CloseOne(const CefRefPtr<CefBrowser>& browser);

    std::mutex browserMutex_;
    CefRefPtr<CefBrowser> browser_;
    std::vector<CefRefPtr<CefBrowser>> browsers_;
    bool closing_ = false;
    uint32_t lastTag_ = 0;
};
