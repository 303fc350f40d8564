/*
 * Stands in for the engine's browser, main frame and host so that controller tests can watch what
 * the controller asks of them. FakeBrowser owns one FakeFrame and one FakeHost through
 * reference-counted pointers, and each of them holds a plain pointer back to it. The frame sends
 * both of its JavaScript calls into FakeBrowser::Execute. Execute records the script and, when the
 * script holds a getter callback for a method given to SetAnswer, starts a thread that builds the
 * answer message and hands it to the controller. The host only counts close, resize and
 * developer-tools calls in the browser's public counters. An answer must be set before its script
 * runs, because the lookup happens inside Execute.
 */
#pragma once

// A browser of the engine's interface that stands where the engine's own would,
// so the controller's scripts, waits and handlers can be checked without a page.
//
// Every script the controller runs is recorded. A getter script is answered the
// way the page would answer it: from another thread (as the engine's UI thread
// delivers messages), after the answer's delay, through the controller's
// OnProcessMessageReceived with ("result", method name, value), carrying the
// script's tag as the engine's would.

#include "SlatrixControllerImpl.h"
#include "SlatrixEngine.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// One entry per Execute call, holding the code and URL as given; the script tag is not kept.
struct RecordedScript {
    std::string code;
    std::string url;
};

class FakeFrame;
class FakeHost;

class FakeBrowser : public CefBrowser {
public:
    // json is parsed only when the answer thread sends it; text that does not parse leaves out the
    // value entry, so the message has only two entries.
    struct AnswerSpec {
        QByteArray json;  // the value as JSON text
        int delayMs = 0;
    };

    FakeBrowser(CefRefPtr<SlatrixControllerImpl> controller, int id, std::string url);
    ~FakeBrowser() override;

    // Getter answers by method name; a method without one is never answered.
    void SetAnswer(const std::string& method, QByteArray json, int delayMs = 0);
    void ClearAnswers();

    // Returns a copy taken under the lock, so it can be read while answer threads are running.
    std::vector<RecordedScript> Scripts();
    void ClearScripts();
    // Waits for every answer thread to finish.
    void JoinAnswers();

    // Counted by FakeHost; they are atomic, so a test can read them from any thread.
    std::atomic<int> closeCalls{0};
    std::atomic<int> resizeCalls{0};
    std::atomic<int> devToolsCalls{0};
    engine::CefWindowInfo devToolsInfo;
    // Handed out by FakeHost::GetWindowHandle, so a test sets it before the controller asks for
    // the handle.
    engine::CefWindowHandle window = 0;

    CefRefPtr<CefBrowserHost> GetHost() override;
    int GetIdentifier() override { return id_; }
    bool IsSame(CefRefPtr<CefBrowser> that) override { return that.get() == this; }
    bool IsPopup() override { return false; }
    CefRefPtr<engine::CefFrame> GetMainFrame() override;
    // Sends nothing and reports failure.
    bool SendProcessMessage(engine::CefProcessId, CefRefPtr<engine::CefProcessMessage>) override { return false; }

    // Called by the frame.
    void Execute(const std::string& code, const std::string& url, uint32_t tag);

private:
    CefRefPtr<SlatrixControllerImpl> controller_;
    const int id_;
    const std::string url_;
    CefRefPtr<FakeFrame> frame_;
    CefRefPtr<FakeHost> host_;
    // Guards scripts_, answers_ and threads_.
    std::mutex mutex_;
    std::vector<RecordedScript> scripts_;
    std::map<std::string, AnswerSpec> answers_;
    // One thread per answered script, kept until JoinAnswers takes them.
    std::vector<std::thread> threads_;

    IMPLEMENT_REFCOUNTING(FakeBrowser);
};

class FakeFrame : public engine::CefFrame {
public:
    FakeFrame(FakeBrowser* browser, std::string url) : browser_(browser), url_(std::move(url)) {}
    bool IsValid() override { return true; }
    bool IsMain() override { return true; }
    CefString GetURL() override { return url_; }
    int64_t GetIdentifier() override { return 1; }
    CefRefPtr<CefBrowser> GetBrowser() override { return browser_; }
    // An untagged run is passed on with tag 0, the same tag an answer sent outside any script
    // carries.
    void ExecuteJavaScript(const CefString& code, const CefString& url, int) override
    {
        browser_->Execute(code.ToString(), url.ToString(), 0);
    }
    void ExecuteJavaScriptTagged(const CefString& code, const CefString& url, int, uint32_t tag) override
    {
        browser_->Execute(code.ToString(), url.ToString(), tag);
    }
    void SendProcessMessage(engine::CefProcessId, CefRefPtr<engine::CefProcessMessage>) override {}

private:
    FakeBrowser* browser_;  // the frame lives inside its browser
    std::string url_;
    IMPLEMENT_REFCOUNTING(FakeFrame);
};

class FakeHost : public CefBrowserHost {
public:
    explicit FakeHost(FakeBrowser* browser) : browser_(browser) {}
    CefRefPtr<CefBrowser> GetBrowser() override { return browser_; }
    CefRefPtr<engine::CefClient> GetClient() override { return nullptr; }
    void CloseBrowser(bool) override { ++browser_->closeCalls; }
    engine::CefWindowHandle GetWindowHandle() override { return browser_->window; }
    bool IsWindowRenderingDisabled() override { return false; }
    void WasResized() override { ++browser_->resizeCalls; }
    void ShowDevTools(const engine::CefWindowInfo& info, CefRefPtr<engine::CefClient>,
                      const engine::CefBrowserSettings&, const engine::CefPoint&) override
    {
        browser_->devToolsInfo = info;
        ++browser_->devToolsCalls;
    }

private:
    FakeBrowser* browser_;
    IMPLEMENT_REFCOUNTING(FakeHost);
};

inline FakeBrowser::FakeBrowser(CefRefPtr<SlatrixControllerImpl> controller, int id, std::string url)
    : controller_(controller),
      id_(id),
      url_(url),
      frame_(new FakeFrame(this, url)),
      host_(new FakeHost(this))
{
}

// Joins the answer threads first, because destroying a std::thread that is still joinable ends the
// program through std::terminate.
inline FakeBrowser::~FakeBrowser()
{
    JoinAnswers();
}

inline CefRefPtr<CefBrowserHost> FakeBrowser::GetHost()
{
    return host_;
}

inline CefRefPtr<engine::CefFrame> FakeBrowser::GetMainFrame()
{
    return frame_;
}

inline void FakeBrowser::SetAnswer(const std::string& method, QByteArray json, int delayMs)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A second SetAnswer for the same method replaces the first.
    answers_[method] = AnswerSpec{std::move(json), delayMs};
}

inline void FakeBrowser::ClearAnswers()
{
    std::lock_guard<std::mutex> lock(mutex_);
    answers_.clear();
}

inline std::vector<RecordedScript> FakeBrowser::Scripts()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return scripts_;
}

inline void FakeBrowser::ClearScripts()
{
    std::lock_guard<std::mutex> lock(mutex_);
    scripts_.clear();
}

inline void FakeBrowser::JoinAnswers()
{
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The threads are moved out under the lock and joined without it, so an answer thread or a
        // concurrent Execute that needs mutex_ is not blocked by the join; threads started after
        // the swap wait for a later call.
        threads.swap(threads_);
    }
    for (std::thread& thread : threads)
        thread.join();
}

inline void FakeBrowser::Execute(const std::string& code, const std::string& url, uint32_t tag)
{
    // The lock covers the whole call, including starting the thread, so scripts_ and threads_ stay
    // consistent with each other across concurrent callers.
    std::lock_guard<std::mutex> lock(mutex_);
    scripts_.push_back({code, url});
    // Matches the callback that slatrix::GetterScript and GetterScriptPlain write; scripts without
    // it, such as command scripts, are only recorded.
    static const std::string marker = "CppCallback('result', '";
    const size_t at = code.find(marker);
    if (at == std::string::npos)
        return;
    const size_t start = at + marker.size();
    // The method is the text up to the next quote, so "CppCallback('result', 'GetTextFamily',
    // ret)" gives GetTextFamily.
    const std::string method = code.substr(start, code.find('\'', start) - start);
    auto found = answers_.find(method);
    if (found == answers_.end())
        return;
    // Copied so that a later SetAnswer or ClearAnswers does not change an answer already under
    // way.
    const AnswerSpec spec = found->second;
    // The thread holds its own reference to the controller and none to the browser.
    CefRefPtr<SlatrixControllerImpl> controller = controller_;
    threads_.emplace_back([controller, method, spec, tag] {
        std::this_thread::sleep_for(std::chrono::milliseconds(spec.delayMs));
        CefRefPtr<engine::CefProcessMessage> message = engine::CefProcessMessage::Create("CppCallback");
        // The tag the frame passed on, 0 for an untagged run, so the controller's tag matching is
        // exercised.
        message->SetScriptTag(tag);
        CefRefPtr<CefListValue> list = message->GetArgumentList();
        list->SetString(0, "result");
        list->SetString(1, method);
        CefRefPtr<CefValue> value = CefParseJSON(spec.json.toStdString(), engine::JSON_PARSER_RFC);
        if (value)
            list->SetValue(2, value);
        // Delivered on the answer thread and not the caller's, with no browser and the renderer as
        // the sender.
        controller->OnProcessMessageReceived(nullptr, engine::PID_RENDERER, message);
    });
}
