#pragma once
// A fixed set of worker threads that run one job at a time: Start hands the
// job to every worker (each gets its number), Wait returns once all have
// finished it. The caller keeps working meanwhile, which lets a scan read
// the next piece of its input while the workers look at the last one.
//
// With no worker threads Start runs the job itself, as worker 0, before it
// returns; the calling code stays the same either way.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vm {

class WorkerPool {
 public:
  // `threads` workers; 0 runs every job on the calling thread.
  explicit WorkerPool(int threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // How many parts a job is split into: the workers, or 1 without any.
  int parts() const { return threads_.empty() ? 1 : static_cast<int>(threads_.size()); }

  // Runs job(part) once for every part in [0, parts()). The job must not
  // throw. A job still running is waited for first.
  void Start(std::function<void(int part)> job);
  // Returns once the job started last has finished on every worker.
  void Wait();
  // Runs every one of `jobs` once, job i on worker i % parts() (several
  // small jobs side by side: the outputs of a report), and returns once
  // all have run.
  void RunEach(const std::vector<std::function<void()>>& jobs);

  // Worker threads worth starting on this machine, at most `limit`: one
  // core is left to the caller.
  static int Suggested(int limit);

 private:
  void Work(int part);

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable start_;
  std::condition_variable done_;
  std::function<void(int)> job_;
  std::uint64_t generation_ = 0;
  int running_ = 0;
  bool ending_ = false;
};

}  // namespace vm
