#include "ScriptQueue.h"

#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <iterator>

#include "JsonWriter.h"

namespace engine {
namespace internal {

namespace {
// Bounds of one batch, so that one program never takes long to compile.
constexpr size_t kMaxBatchScripts = 4096;
constexpr size_t kMaxBatchBytes = 1 << 20;

const char kNoEval[] = "engine:noeval";
const char kRan[] = "engine:ran";

// The source URL comment that names a script; none for an unnamed one, or for
// a URL with a line break (it would end the comment early).
std::string SourceUrlComment(const std::string& url)
{
    if (url.empty() || url.find_first_of("\r\n") != std::string::npos)
        return std::string();
    return "\n//# sourceURL=" + url;
}

QString ToQString(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

// Sets the bridge's running-script tag; nothing on a page without the bridge.
std::string SetTag(uint32_t tag)
{
    return "window.__engineScriptTag&&window.__engineScriptTag(" + std::to_string(tag) + ");";
}
}  // namespace

ScriptQueue::ScriptQueue(QWebEnginePage* page, QObject* parent) : QObject(parent), page_(page)
{
}

void ScriptQueue::Add(std::string code, std::string url, uint32_t tag)
{
    queue_.push_back({std::move(code), std::move(url), tag});
}

void ScriptQueue::DocumentChanged()
{
    ++generation_;
    eval_batches_out_ = 0;
    same_url_batch_out_ = false;
}

void ScriptQueue::Flush()
{
    if (!page_ || (queue_.empty() && refused_.empty()))
        return;
    if (!no_eval_) {
        if (!queue_.empty())
            RunEvalBatch();
        return;
    }
    // Refused eval batches and a batch whose answer decides whether its scripts
    // run again come before everything queued after them.
    if (eval_batches_out_ > 0 || same_url_batch_out_)
        return;
    if (!refused_.empty()) {
        queue_.insert(queue_.begin(), std::make_move_iterator(refused_.begin()),
                      std::make_move_iterator(refused_.end()));
        refused_.clear();
    }
    while (!queue_.empty() && !same_url_batch_out_) {
        size_t run = 1;
        if (Mergeable(queue_.front())) {
            size_t bytes = queue_.front().code.size();
            while (run < queue_.size() && run < kMaxBatchScripts && queue_[run].url == queue_.front().url &&
                   Mergeable(queue_[run]) && bytes + queue_[run].code.size() <= kMaxBatchBytes) {
                bytes += queue_[run].code.size();
                ++run;
            }
        }
        if (run == 1) {
            RunAlone(queue_.front());
            queue_.pop_front();
            continue;
        }
        std::vector<Script> scripts(std::make_move_iterator(queue_.begin()),
                                    std::make_move_iterator(queue_.begin() + static_cast<std::ptrdiff_t>(run)));
        queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(run));
        RunSameUrlBatch(std::move(scripts));
    }
}

void ScriptQueue::RunSameUrlBatch(std::vector<Script> scripts)
{
    size_t total = 0;
    for (const Script& s : scripts)
        total += s.code.size() + 80;
    std::string source;
    source.reserve(total + 64);
    for (const Script& s : scripts) {
        // The tag goes on the line of the try, so every script keeps its lines;
        // the line break after the code ends a trailing line comment.
        source += SetTag(s.tag);
        source += "try{\n";
        source += s.code;
        source += "\n}catch(e){}\n";
    }
    source += SetTag(0);
    source += "'";
    source += kRan;
    source += "'";
    source += SourceUrlComment(scripts.front().url);
    same_url_batch_out_ = true;
    const unsigned generation = generation_;
    QPointer<ScriptQueue> self(this);
    page_->runJavaScript(ToQString(source), QWebEngineScript::MainWorld,
                         [self, generation, scripts = std::move(scripts)](const QVariant& result) {
                             if (self)
                                 self->OnSameUrlAnswer(generation, scripts, result.toString() == QLatin1String(kRan));
                         });
}

void ScriptQueue::RunEvalBatch()
{
    // Indirect eval runs each script as global code with its own parse; a page
    // whose policy refuses eval runs nothing of the batch and says so.
    std::vector<Script> scripts(std::make_move_iterator(queue_.begin()), std::make_move_iterator(queue_.end()));
    queue_.clear();
    std::string source = "(function(q,t){try{(0,eval)('0')}catch(e){return '";
    source += kNoEval;
    source += "'}var s=typeof window.__engineScriptTag==='function'?window.__engineScriptTag:function(){};"
              "for(var i=0;i<q.length;i++){s(t[i]);try{(0,eval)(q[i])}catch(e){}}s(0);return 0})([";
    size_t total = source.size();
    for (const Script& s : scripts)
        total += s.code.size() + s.url.size() + 24;
    source.reserve(total + 4);
    for (size_t i = 0; i < scripts.size(); ++i) {
        if (i)
            source += ',';
        AppendJsonString(scripts[i].code + SourceUrlComment(scripts[i].url), source);
    }
    source += "],[";
    for (size_t i = 0; i < scripts.size(); ++i) {
        if (i)
            source += ',';
        source += std::to_string(scripts[i].tag);
    }
    source += "])";
    ++eval_batches_out_;
    const unsigned generation = generation_;
    QPointer<ScriptQueue> self(this);
    page_->runJavaScript(ToQString(source), QWebEngineScript::MainWorld,
                         [self, generation, scripts = std::move(scripts)](const QVariant& result) mutable {
                             if (self)
                                 self->OnEvalAnswer(generation, std::move(scripts),
                                                    result.toString() == QLatin1String(kNoEval));
                         });
}

void ScriptQueue::RunAlone(const Script& script)
{
    // A script that runs alone may open with a directive, so its tag is set by
    // calls of their own, which the page runs in order with it.
    if (script.tag)
        page_->runJavaScript(ToQString(SetTag(script.tag)), QWebEngineScript::MainWorld);
    page_->runJavaScript(ToQString(script.code + SourceUrlComment(script.url)), QWebEngineScript::MainWorld);
    if (script.tag)
        page_->runJavaScript(ToQString(SetTag(0)), QWebEngineScript::MainWorld);
}

void ScriptQueue::OnEvalAnswer(unsigned generation, std::vector<Script> scripts, bool refused)
{
    if (generation != generation_)
        return;
    if (eval_batches_out_ > 0)
        --eval_batches_out_;
    if (refused) {
        no_eval_ = true;
        refused_.insert(refused_.end(), std::make_move_iterator(scripts.begin()),
                        std::make_move_iterator(scripts.end()));
    }
    if (no_eval_ && eval_batches_out_ == 0)
        Flush();
}

void ScriptQueue::OnSameUrlAnswer(unsigned generation, const std::vector<Script>& scripts, bool ran)
{
    if (generation != generation_)
        return;
    same_url_batch_out_ = false;
    if (!ran && page_) {
        for (const Script& s : scripts)
            RunAlone(s);
    }
    Flush();
}

bool ScriptQueue::Mergeable(const Script& script)
{
    // A strict-mode directive applies to a whole program, so such a script runs
    // on its own.
    const size_t start = script.code.find_first_not_of(" \t\r\n");
    if (start == std::string::npos)
        return true;
    const std::string& c = script.code;
    return c.compare(start, 12, "'use strict'") != 0 && c.compare(start, 12, "\"use strict\"") != 0;
}

}  // namespace internal
}  // namespace engine
