#include "platform/widgetkit/background_executor.h"

#include <cstdio>
#include <exception>
#include <utility>

namespace brellan::widgetkit {
namespace {

// stdio on the unbuffered stderr: the failure may be that memory ran out.
void sayEscaped(const char* what) {
  std::fputs("brellan-widget: a background task failed: ", stderr);
  std::fputs(what, stderr);
  std::fputs("\n", stderr);
}

}  // namespace

BackgroundExecutor& BackgroundExecutor::shared() {
  // Two workers, so that two overlapping presses really do run at once (the store's lock
  // serialises them) without tying up more threads than a widget needs. Made once and never
  // destroyed: joining its workers at exit would make the process wait for a press that waits on
  // a lock another program holds.
  static BackgroundExecutor* const executor = new BackgroundExecutor(2);
  return *executor;
}

BackgroundExecutor::BackgroundExecutor(unsigned workerCount) {
  workers_.reserve(workerCount);
  for (unsigned i = 0; i < workerCount; ++i) workers_.emplace_back([this] { runWorker(); });
}

BackgroundExecutor::~BackgroundExecutor() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  workAvailable_.notify_all();
  for (auto& worker : workers_) worker.join();
}

void BackgroundExecutor::submit(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
  }
  workAvailable_.notify_one();
}

void BackgroundExecutor::runWorker() {
  for (;;) {
    std::function<void()> work;
    {
      std::unique_lock lock(mutex_);
      workAvailable_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      work = std::move(queue_.front());
      queue_.pop_front();
    }
    // The thread's edge: a failure the work did not handle itself is said, and the worker goes on.
    try {
      work();
    } catch (const std::exception& failure) {
      sayEscaped(failure.what());
    } catch (...) {
      sayEscaped("an unknown failure");
    }
  }
}

}  // namespace brellan::widgetkit
