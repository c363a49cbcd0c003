#include "window/exchange_runner.h"

#include <utility>

namespace velkorin {

ExchangeRunner::ExchangeRunner(PostToWindow post) : post_(std::move(post)) {}

ExchangeRunner::~ExchangeRunner() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stopping = true;
  }
  shared_->changed.notify_all();
  if (worker_.joinable())
    worker_.join();
}

bool ExchangeRunner::Start(std::function<void()> work, std::function<void()> finish) {
  if (worker_.joinable())
    return false;
  std::weak_ptr<Shared> weak = shared_;
  worker_ = std::thread([this, weak, work = std::move(work), finish = std::move(finish)] {
    work();
    // The runner lives while this thread does (its destructor waits for it), so post_ may be
    // used here; the task itself checks that the runner is still there when it runs.
    post_([this, weak, finish] {
      if (weak.expired())
        return;
      worker_.join();
      finish();
    });
  });
  return true;
}

void ExchangeRunner::OnWindowThread(const std::function<void()>& task) {
  // Whether the task has run, under the shared mutex.
  auto ran = std::make_shared<bool>(false);
  std::weak_ptr<Shared> weak = shared_;
  const bool posted = post_([weak, ran, &task] {
    const std::shared_ptr<Shared> shared = weak.lock();
    if (!shared)
      return;  // the runner, and the worker that waited, are gone: `task` is no more
    task();
    {
      std::lock_guard lock(shared->mutex);
      *ran = true;
    }
    shared->changed.notify_all();
  });
  if (!posted)
    return;
  std::unique_lock lock(shared_->mutex);
  shared_->changed.wait(lock, [&] { return *ran || shared_->stopping; });
}

}  // namespace velkorin
