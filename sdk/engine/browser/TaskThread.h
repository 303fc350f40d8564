#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace engine {
namespace internal {

// One engine thread with a task queue. Tasks run in the order posted (delayed
// tasks once due, in due order). Owned and joined by its owner.
class TaskThread {
 public:
  explicit TaskThread(std::string name);
  ~TaskThread();
  TaskThread(const TaskThread&) = delete;
  TaskThread& operator=(const TaskThread&) = delete;

  void Start();
  // Stops after the task that runs now; queued tasks are dropped. Joins.
  // Must not be called on this thread.
  void Stop();
  // False once stopped (the task is dropped).
  bool Post(std::function<void()> task, int64_t delay_ms = 0);
  bool IsCurrent() const;

 private:
  void Run();

  const std::string name_;
  std::thread thread_;
  std::thread::id id_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> ready_;
  std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> delayed_;
  bool running_ = false;
  bool stopping_ = false;
};

}  // namespace internal
}  // namespace engine
