// One pool of worker threads for the whole process. The runs of a batch, the replicas of a spread
// and the direct method's convolution sums all hand their numbered tasks to it, so that no run
// starts threads of its own and runs side by side never ask for more threads than there are CPUs.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <ostream>
#include <string_view>
#include <thread>
#include <vector>

namespace granul {

// The CPUs this process may run on (its affinity mask, as taskset sets it), at least one.
int usable_cpus();

// A tool's --jobs within the CPUs the process may use: more would only wait for one another.
// Says so on `notes` when it cuts the number ("granul batch: --jobs 64: this process may use 15
// CPUs; 15 go at a time").
int jobs_within_cpus(int jobs, std::string_view tool, std::ostream& notes);

class ThreadPool {
 public:
  explicit ThreadPool(int workers);
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // The threads a job can have at the most: the workers and the calling thread.
  int width() const { return static_cast<int>(workers_.size()) + 1; }

  // Runs task(k) for k = 0..count-1 on the calling thread and at most width - 1 workers, and
  // returns when every task is done; the first exception a task threw is thrown again here.
  // A task may call run itself: the caller always works through its own tasks, so a nested
  // job finishes on its caller alone when every worker is busy.
  // Tasks are handed out in shares that shrink as the job goes on, which suits tasks of some
  // microseconds; tasks of milliseconds (whole runs, whose lengths vary) go one at a time, so
  // that the job's last threads wait on one task at the most.
  enum class Shares { SHRINKING, ONE_AT_A_TIME };
  void run(int count, int width, const std::function<void(int)>& task,
           Shares shares = Shares::SHRINKING);

 private:
  struct Job;
  void work(const std::stop_token& stop);
  Job* attach();
  void take_tasks(Job& job);
  void detach(Job& job);

  std::mutex mutex_;                   // guards jobs_ and who works on which job
  std::condition_variable left_;       // a job's last helper has left it
  std::vector<Job*> jobs_;             // jobs that may take more helpers, oldest first
  std::atomic<unsigned> posted_{0};    // counts new jobs; sleeping workers wait on a change
  std::vector<std::jthread> workers_;  // last, so that they start once the rest is made
};

// The pool of this process, made on first use with one worker fewer than the usable CPUs (the
// thread that hands out a job works on it too).
ThreadPool& process_pool();

}  // namespace granul
