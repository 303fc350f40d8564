/*
 * Implements the non-template parts of the channel. These are tracking and closing the
 * controller's browsers under the browser mutex, running scripts in the held browser's main frame,
 * numbering getter tags and writing timeout lines. HoldBrowser and DropBrowser keep browsers_ and
 * browser_ in step, and Close uses closing_ to close browsers that arrive later.
 */
#include "SlatrixCommandChannel.h"

#include "SlatrixScript.h"

#include <algorithm>

void SlatrixCommandChannel::HoldBrowser(CefRefPtr<CefBrowser> browser)
{
    if (!browser)
        return;
    {
        std::lock_guard<std::mutex> lock(browserMutex_);
        // closing_ is read under the same mutex that Close sets it under, so each new browser is
        // either in browsers_ when Close copies the list or is closed here.
        if (!closing_) {
            browser_ = browser;
            browsers_.push_back(browser);
            return;
        }
    }
    // The controller was let go while this browser was being created: nothing
    // would ever close it, and it would keep the controller alive for good.
    CloseOne(browser);
}

void SlatrixCommandChannel::DropBrowser(CefRefPtr<CefBrowser> browser)
{
    std::lock_guard<std::mutex> lock(browserMutex_);
    // browser_ is cleared whichever browser closed, even when the closed browser is not the held
    // one.
    browser_ = nullptr;
    if (!browser)
        return;
    browsers_.erase(std::remove_if(browsers_.begin(), browsers_.end(),
                                   [&browser](const CefRefPtr<CefBrowser>& held) { return held->IsSame(browser); }),
                    browsers_.end());
}

void SlatrixCommandChannel::Close()
{
    std::vector<CefRefPtr<CefBrowser>> browsers;
    {
        std::lock_guard<std::mutex> lock(browserMutex_);
        closing_ = true;
        // Copying the list lets the browsers be closed after the lock is released.
        browsers = browsers_;
    }
    // Closed outside the mutex: the engine answers with OnBeforeClose, which
    // takes it.
    for (const CefRefPtr<CefBrowser>& browser : browsers)
        CloseOne(browser);
}

void SlatrixCommandChannel::CloseOne(const CefRefPtr<CefBrowser>& browser)
{
    CefRefPtr<CefBrowserHost> host = browser->GetHost();
    if (!host)
        return;
    // Detach from the host's widget first, so closing never touches the host's
    // window tree.
    const engine::CefWindowHandle window = host->GetWindowHandle();
    if (window)
        engine::NativeWindow::Reparent(window, 0, 0, 0);
    host->CloseBrowser(false);
}

void SlatrixCommandChannel::Run(const char* jsName, const std::string& arguments)
{
    std::lock_guard<std::mutex> lock(browserMutex_);
    if (!browser_)
        return;
    // The lock stays held through Execute, which reads browser_ without locking.
    Execute(slatrix::CommandScript(jsName, arguments), jsName);
}

void SlatrixCommandChannel::RunScript(const std::string& script, const char* urlName)
{
    std::lock_guard<std::mutex> lock(browserMutex_);
    if (!browser_)
        return;
    Execute(script, urlName);
}

void SlatrixCommandChannel::Execute(const std::string& script, const char* urlName, uint32_t tag)
{
    CefRefPtr<engine::CefFrame> frame = browser_->GetMainFrame();
    if (!frame)
        return;
    // Tag 0 means untagged, which is why NextTag never returns it.
    if (tag)
        frame->ExecuteJavaScriptTagged(script, slatrix::ScriptUrl(urlName), 0, tag);
    else
        frame->ExecuteJavaScript(script, slatrix::ScriptUrl(urlName), 0);
}

uint32_t SlatrixCommandChannel::NextTag()
{
    // 0 is skipped on wraparound: after 4294967295 the next tag is 1.
    if (++lastTag_ == 0)
        ++lastTag_;
    return lastTag_;
}

void SlatrixCommandChannel::LogTimeout(const char* methodName)
{
    // CallExperimentalAPI gets its own wording; any other name is written as given.
    if (std::string(methodName) == "CallExperimentalAPI")
        LOG(ERROR) << "Call Experimental API Timeout!";
    else
        LOG(ERROR) << "Call " << methodName << " Timeout!";
}
