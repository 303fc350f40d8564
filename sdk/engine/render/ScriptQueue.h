#pragma once

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class QWebEnginePage;

namespace engine {
namespace internal {

// The scripts a browser's page still has to run, run in the order they came,
// each as global code of its own: one that throws or does not parse never stops
// the next, and each keeps its URL (the name the page's stack traces and error
// reports show). Render thread only.
//
// Running each script as a separate engine call costs far more than the script
// itself, so queued scripts go to the page in batches:
// - a page that allows eval gets every queued script in one call, each run
//   through indirect eval with its own source URL;
// - a page whose security policy refuses eval gets each run of consecutive
//   scripts with the same URL as one program under that URL, every script in a
//   try block of its own. The program ends with a known completion value; when
//   that does not come back, one of the scripts did not parse and nothing ran,
//   so they run again one call each. Later scripts wait for that answer.
class ScriptQueue : public QObject {
    Q_OBJECT
public:
    ScriptQueue(QWebEnginePage* page, QObject* parent);

    // Queues code under url (empty: unnamed); Flush sends what may go now. While
    // the script runs, the page's bridge holds its tag (0: none), and the calls
    // the page makes carry it.
    void Add(std::string code, std::string url, uint32_t tag);
    void Flush();
    // A new document starts: answers about batches sent to the old one are
    // ignored, and the queue no longer waits for them.
    void DocumentChanged();

private:
    struct Script {
        std::string code;
        std::string url;
        uint32_t tag = 0;
    };
    void RunEvalBatch();
    void RunSameUrlBatch(std::vector<Script> scripts);
    void RunAlone(const Script& script);
    void OnEvalAnswer(unsigned generation, std::vector<Script> scripts, bool refused);
    void OnSameUrlAnswer(unsigned generation, const std::vector<Script>& scripts, bool ran);
    static bool Mergeable(const Script& script);

    QPointer<QWebEnginePage> page_;
    std::deque<Script> queue_;
    // Scripts of eval batches the page refused, to run before queue_.
    std::vector<Script> refused_;
    bool no_eval_ = false;
    int eval_batches_out_ = 0;
    bool same_url_batch_out_ = false;
    unsigned generation_ = 0;
};

}  // namespace internal
}  // namespace engine
