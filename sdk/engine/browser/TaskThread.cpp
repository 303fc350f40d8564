#include "TaskThread.h"

#include <pthread.h>

namespace engine {
namespace internal {

TaskThread::TaskThread(std::string name) : name_(std::move(name)) {}

TaskThread::~TaskThread() { Stop(); }

void TaskThread::Start() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (running_) return;
  running_ = true;
  stopping_ = false;
  thread_ = std::thread(&TaskThread::Run, this);
  id_ = thread_.get_id();
}

void TaskThread::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!running_) return;
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  std::deque<std::function<void()>> ready;
  std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> delayed;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = false;
    id_ = std::thread::id();
    ready.swap(ready_);
    delayed.swap(delayed_);
  }
  // The dropped tasks are destroyed here, outside the lock.
}

bool TaskThread::Post(std::function<void()> task, int64_t delay_ms) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!running_ || stopping_) return false;
    if (delay_ms > 0) {
      delayed_.emplace(std::chrono::steady_clock::now() + std::chrono::milliseconds(delay_ms), std::move(task));
    } else {
      ready_.push_back(std::move(task));
    }
  }
  wake_.notify_one();
  return true;
}

bool TaskThread::IsCurrent() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return running_ && std::this_thread::get_id() == id_;
}

void TaskThread::Run() {
  pthread_setname_np(pthread_self(), name_.substr(0, 15).c_str());
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (stopping_) return;
    const auto now = std::chrono::steady_clock::now();
    while (!delayed_.empty() && delayed_.begin()->first <= now) {
      ready_.push_back(std::move(delayed_.begin()->second));
      delayed_.erase(delayed_.begin());
    }
    if (!ready_.empty()) {
      std::function<void()> task = std::move(ready_.front());
      ready_.pop_front();
      lock.unlock();
      task();
      task = nullptr;
      lock.lock();
      continue;
    }
    if (delayed_.empty()) {
      wake_.wait(lock);
    } else {
      wake_.wait_until(lock, delayed_.begin()->first);
    }
  }
}

}  // namespace internal
}  // namespace engine
