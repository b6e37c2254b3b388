// The process's pool: every task runs once, a job never has more threads than it asked for,
// jobs handed out from inside tasks finish however busy the workers are, and a task's exception
// reaches the caller.
#include "platform/thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace granul {
namespace {

TEST(ThreadPool, EveryTaskRunsOnceOnNoMoreThreadsThanAskedFor) {
  ThreadPool pool(6);
  struct Case {
    int count, width;
  };
  for (const Case c : {Case{0, 4}, Case{1, 4}, Case{1000, 1}, Case{1000, 3}, Case{1000, 50}}) {
    std::vector<std::atomic<int>> runs(static_cast<std::size_t>(c.count));
    std::atomic<int> inside{0}, most{0};
    pool.run(c.count, c.width, [&](int k) {
      const int now = ++inside;
      for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
      }
      ++runs[static_cast<std::size_t>(k)];
      --inside;
    });
    for (const auto& r : runs) EXPECT_EQ(r.load(), 1) << c.count << " tasks, width " << c.width;
    EXPECT_LE(most.load(), std::min(c.width, pool.width())) << c.count << " tasks";
  }
}

TEST(ThreadPool, NestedJobsFinishWhenEveryWorkerIsBusy) {
  // Outer tasks outnumber the threads, and each hands out a job of its own, as a batch's runs
  // do with their convolutions: 3 workers and the caller hold 4 outer tasks at a time.
  ThreadPool pool(3);
  std::atomic<long> sum{0};
  pool.run(12, 8, [&](int i) { pool.run(50, 8, [&](int k) { sum += i * 100 + k; }); });
  // sum over i < 12, k < 50 of (100 i + k) = 100*50*66 + 12*1225
  EXPECT_EQ(sum.load(), 100L * 50 * 66 + 12L * 1225);
}

TEST(ThreadPool, AThrownTaskReachesTheCallerAfterTheOthersRan) {
  ThreadPool pool(4);
  std::atomic<int> ran{0};
  EXPECT_THROW(pool.run(100, 5,
                        [&](int k) {
                          ++ran;
                          if (k == 37) throw std::runtime_error("task 37");
                        }),
               std::runtime_error);
  EXPECT_EQ(ran.load(), 100);
  pool.run(10, 5, [&](int) { ++ran; });  // the pool still works
  EXPECT_EQ(ran.load(), 110);
}

TEST(ThreadPool, TasksHandedOutOneAtATimeNeverWaitBehindALongOne) {
  // Task 0 lasts until every other task has started: only threads that take one task at a time
  // can start them all meanwhile (with shares, the thread on task 0 would hold the next ones).
  ThreadPool pool(3);
  constexpr int COUNT = 16;
  std::atomic<int> started{0};
  bool all_started_meanwhile = false;
  pool.run(
      COUNT, 4,
      [&](int k) {
        ++started;
        if (k != 0) return;
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (started.load() < COUNT && std::chrono::steady_clock::now() < give_up)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        all_started_meanwhile = started.load() == COUNT;
      },
      ThreadPool::Shares::ONE_AT_A_TIME);
  EXPECT_TRUE(all_started_meanwhile);
}

TEST(ThreadPool, TheProcessPoolMatchesTheUsableCpus) {
  EXPECT_GE(usable_cpus(), 1);
  EXPECT_EQ(process_pool().width(), usable_cpus());
  EXPECT_EQ(&process_pool(), &process_pool());
}

TEST(JobsWithinCpus, MoreJobsThanCpusAreCutWithANote) {
  const int cpus = usable_cpus();
  std::ostringstream quiet;
  EXPECT_EQ(jobs_within_cpus(cpus, "batch", quiet), cpus);
  EXPECT_EQ(jobs_within_cpus(1, "batch", quiet), 1);
  EXPECT_EQ(quiet.str(), "");
  std::ostringstream notes;
  EXPECT_EQ(jobs_within_cpus(cpus + 7, "spread", notes), cpus);
  EXPECT_EQ(notes.str(), "granul spread: --jobs " + std::to_string(cpus + 7) +
                             ": this process may use " + std::to_string(cpus) +
                             (cpus == 1 ? " CPU" : " CPUs") + "; " + std::to_string(cpus) +
                             " go at a time\n");
}

}  // namespace
}  // namespace granul
