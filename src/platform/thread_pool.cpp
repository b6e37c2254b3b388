// The process's pool: workers that sleep on a futex between jobs after a short spin, and jobs
// whose tasks are handed out one at a time from a shared counter.
#include "platform/thread_pool.h"

#include <sched.h>

#include <algorithm>
#include <exception>

namespace granul {

namespace {

// A worker that finds no job looks again for about 20-50 microseconds before it sleeps: the jobs
// of one convolution cycle follow each other closer than a wake-up from sleep takes.
constexpr int SPIN_LOOKS = 2000;

inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

struct ThreadPool::Job {
  const std::function<void(int)>* task = nullptr;
  int count = 0;
  int max_helpers = 0;
  std::atomic<int> next{0};     // the next task to hand out
  std::atomic<int> helpers{0};  // workers on the job; joined under the mutex, left without it
  std::exception_ptr error;     // set under the mutex
};

int usable_cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

ThreadPool::ThreadPool(int workers) {
  for (int k = 0; k < workers; ++k) {
    workers_.emplace_back([this](const std::stop_token& stop) { work(stop); });
  }
}

ThreadPool::~ThreadPool() {
  for (std::jthread& w : workers_) w.request_stop();
  posted_.fetch_add(1);
  posted_.notify_all();
  workers_.clear();  // joins them
}

void ThreadPool::run(int count, int width, const std::function<void(int)>& task) {
  const int helpers = std::min({width - 1, static_cast<int>(workers_.size()), count - 1});
  if (helpers <= 0) {
    for (int k = 0; k < count; ++k) task(k);
    return;
  }
  Job job;
  job.task = &task;
  job.count = count;
  job.max_helpers = helpers;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(&job);
  }
  posted_.fetch_add(1);
  posted_.notify_all();
  take_tasks(job);
  {
    std::unique_lock<std::mutex> lock(mutex_);
    jobs_.erase(std::find(jobs_.begin(), jobs_.end(), &job));  // no worker joins it any more
    left_.wait(lock, [&] { return job.helpers.load() == 0; });
  }
  if (job.error) std::rethrow_exception(job.error);
}

void ThreadPool::work(const std::stop_token& stop) {
  for (;;) {
    // Read before looking, so that a job posted (or a stop asked for) after the look changes it
    // and wakes the wait.
    const unsigned seen = posted_.load();
    if (stop.stop_requested()) return;
    if (Job* job = attach()) {
      take_tasks(*job);
      detach(*job);
      continue;
    }
    for (int k = 0; k < SPIN_LOOKS && posted_.load(std::memory_order_relaxed) == seen; ++k) {
      cpu_relax();
    }
    posted_.wait(seen);
  }
}

// The newest job with tasks left and room for one more helper: a job handed out from inside a
// task is the shorter one, and its caller waits for it.
ThreadPool::Job* ThreadPool::attach() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = jobs_.rbegin(); it != jobs_.rend(); ++it) {
    Job& job = **it;
    if (job.next.load() < job.count && job.helpers.load() < job.max_helpers) {
      job.helpers.fetch_add(1);
      return &job;
    }
  }
  return nullptr;
}

void ThreadPool::take_tasks(Job& job) {
  for (int k = job.next.fetch_add(1); k < job.count; k = job.next.fetch_add(1)) {
    try {
      (*job.task)(k);
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!job.error) job.error = std::current_exception();
    }
  }
}

// The job may be gone as soon as its last helper has left: only the pool is touched after that.
void ThreadPool::detach(Job& job) {
  if (job.helpers.fetch_sub(1) != 1) return;
  { std::lock_guard<std::mutex> lock(mutex_); }  // the caller is waiting, or sees zero itself
  left_.notify_all();
}

ThreadPool& process_pool() {
  // Never destroyed: a worker may still be inside a task when the process exits.
  static ThreadPool* const pool = new ThreadPool(usable_cpus() - 1);
  return *pool;
}

}  // namespace granul
