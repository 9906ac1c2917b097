#include "common/worker_pool.h"

#include <algorithm>

#include "common/signals.h"

namespace vm {

WorkerPool::WorkerPool(int threads) {
  threads_.reserve(static_cast<size_t>(std::max(threads, 0)));
  // The workers inherit a mask that blocks the ending signals, so these
  // reach the thread that made the pool: there a temporary is created and
  // registered with the signals blocked, as one step.
  SignalBlock block;
  for (int part = 0; part < threads; ++part) threads_.emplace_back([this, part] { Work(part); });
}

WorkerPool::~WorkerPool() {
  {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return running_ == 0; });
    ending_ = true;
  }
  start_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void WorkerPool::Start(std::function<void(int part)> job) {
  if (threads_.empty()) {
    job(0);
    return;
  }
  {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return running_ == 0; });
    job_ = std::move(job);
    running_ = static_cast<int>(threads_.size());
    ++generation_;
  }
  start_.notify_all();
}

void WorkerPool::Wait() {
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return running_ == 0; });
}

void WorkerPool::RunEach(const std::vector<std::function<void()>>& jobs) {
  const auto step = static_cast<std::size_t>(parts());
  Start([&](int part) {
    for (auto i = static_cast<std::size_t>(part); i < jobs.size(); i += step) jobs[i]();
  });
  Wait();
}

void WorkerPool::Work(int part) {
  std::uint64_t seen = 0;
  while (true) {
    std::function<void(int)>* job = nullptr;
    {
      std::unique_lock lock(mutex_);
      start_.wait(lock, [&] { return ending_ || generation_ != seen; });
      if (ending_) return;
      seen = generation_;
      job = &job_;
    }
    // job_ is replaced only once every worker has reported back.
    (*job)(part);
    bool last = false;
    {
      std::lock_guard lock(mutex_);
      last = --running_ == 0;
    }
    if (last) done_.notify_all();
  }
}

int WorkerPool::Suggested(int limit) {
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(cores - 1, 1, std::max(limit, 1));
}

}  // namespace vm
