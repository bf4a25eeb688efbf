#pragma once
// The shared background executor: a few worker threads, made once per process, that run work
// off the caller's thread (intents run here).

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace brellan::widgetkit {

class BackgroundExecutor {
 public:
  static BackgroundExecutor& shared();

  // Queues the work; it runs on a worker thread, in no particular order relative to other work.
  // Work handles its own failures: one that escapes is said in one line on stderr, and the worker
  // goes on with the next work.
  void submit(std::function<void()> work);

  // Finishes queued work, then stops and joins the workers. The shared executor is never destroyed.
  ~BackgroundExecutor();
  BackgroundExecutor(const BackgroundExecutor&) = delete;
  BackgroundExecutor& operator=(const BackgroundExecutor&) = delete;

 private:
  explicit BackgroundExecutor(unsigned workerCount);
  void runWorker();

  std::mutex mutex_;
  std::condition_variable workAvailable_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace brellan::widgetkit
