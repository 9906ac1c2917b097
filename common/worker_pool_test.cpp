#include "common/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <numeric>
#include <vector>

namespace vm {
namespace {

// Every part of every job runs exactly once, whatever the number of
// workers, and Wait sees all of a job's writes.
TEST(WorkerPool, EveryPartOfEveryJobRunsOnce) {
  for (int threads : {0, 1, 3, 8}) {
    WorkerPool pool(threads);
    const int parts = pool.parts();
    EXPECT_EQ(parts, threads == 0 ? 1 : threads);
    std::vector<int> runs(static_cast<size_t>(parts) * 50, 0);
    for (int job = 0; job < 50; ++job) {
      pool.Start([&, job](int part) { ++runs[static_cast<size_t>(job * parts + part)]; });
      if (job % 2 == 0) pool.Wait();  // odd jobs are waited for by the next Start
    }
    pool.Wait();
    EXPECT_EQ(std::accumulate(runs.begin(), runs.end(), 0), parts * 50) << threads;
    for (int r : runs) ASSERT_EQ(r, 1) << threads;
  }
}

// The caller goes on while the workers run: a job may wait for it.
TEST(WorkerPool, CallerRunsBesideTheJob) {
  WorkerPool pool(2);
  std::atomic<bool> caller_went_on{false};
  std::atomic<int> finished{0};
  pool.Start([&](int) {
    while (!caller_went_on.load()) std::this_thread::yield();
    ++finished;
  });
  caller_went_on = true;
  pool.Wait();
  EXPECT_EQ(finished.load(), 2);
}

// More jobs than workers, fewer, none: each runs once, and the calls
// return only when all have run.
TEST(WorkerPool, RunEachRunsEveryJobOnce) {
  for (int threads : {0, 1, 3}) {
    WorkerPool pool(threads);
    for (size_t count : {0u, 2u, 3u, 7u}) {
      std::vector<std::atomic<int>> runs(count);
      std::vector<std::function<void()>> jobs;
      for (size_t i = 0; i < count; ++i) jobs.push_back([&runs, i] { ++runs[i]; });
      pool.RunEach(jobs);
      for (size_t i = 0; i < count; ++i) EXPECT_EQ(runs[i].load(), 1) << threads << " " << count;
    }
  }
}

TEST(WorkerPool, SuggestedStaysWithinTheLimit) {
  for (int limit : {-1, 0, 1, 4, 64}) {
    const int n = WorkerPool::Suggested(limit);
    EXPECT_GE(n, 1);
    EXPECT_LE(n, std::max(limit, 1));
  }
}

}  // namespace
}  // namespace vm
