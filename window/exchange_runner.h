#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace velkorin {

// Hands `task` to the window's thread, to run there after what it is doing now; callable from
// any thread. False when the window takes no more tasks (it is gone): the task will never run.
// Each toolkit supplies this and nothing more of the worker cycle.
using PostToWindow = std::function<bool(std::function<void()> task)>;

// The worker cycle of every window: one piece of work at a time on a worker thread, its reports
// brought to the window's thread one by one while the worker waits for each, and its end run on
// the window's thread. Everything but OnWindowThread is called on the window's thread.
class ExchangeRunner {
 public:
  explicit ExchangeRunner(PostToWindow post);
  // Waits for the worker. Reports it has not had shown yet are dropped, and its end never runs:
  // the window is going.
  ~ExchangeRunner();
  ExchangeRunner(const ExchangeRunner&) = delete;
  ExchangeRunner& operator=(const ExchangeRunner&) = delete;

  // Runs `work` on a worker, then `finish` on the window's thread. False, with nothing run,
  // while earlier work has not finished.
  bool Start(std::function<void()> work, std::function<void()> finish);
  // On the worker: runs `task` on the window's thread and returns once it has run; returns at
  // once without it when the window is gone or going.
  void OnWindowThread(const std::function<void()>& task);
  bool Running() const { return worker_.joinable(); }

 private:
  struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    bool stopping = false;
  };

  PostToWindow post_;
  // Tasks hold it weakly: a task that runs after the runner has gone finds it expired and does
  // nothing.
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
  std::thread worker_;
};

}  // namespace velkorin
