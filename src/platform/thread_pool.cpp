// The process's pool: workers that sleep on a futex between jobs after a short spin, and jobs
// whose tasks are handed out one at a time from a shared counter.
#include "platform/thread_pool.h"

#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <exception>

namespace granul {

namespace {

// A worker that finds no job looks again for this long before it sleeps, and a caller waits as
// long for its helpers' last tasks. Only the last tasks of a job end this close together: the
// jobs of the direct method come some hundred microseconds apart (the shorter convolutions run
// on one thread), and a longer spin (20 us measured) only burnt CPU time between them.
constexpr std::chrono::microseconds SPIN_FOR{2};

// Waking a sleeping thread takes the waker some microseconds (on a virtual machine ten and
// more), so the caller of a job wakes two helpers and each helper that joins wakes two more
// while the job has room: the caller starts on its own tasks at once, and the wake-ups spread
// over the threads like a tree instead of queueing on one.
constexpr int WAKES_PER_JOIN = 2;

inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Sleeps while the word holds `seen` (the kernel checks it, so a change just before is never
// missed). The futex itself, not std::atomic::wait, whose library spin yields the processor.
void sleep_while(std::atomic<unsigned>& word, unsigned seen) {
  static_assert(sizeof(std::atomic<unsigned>) == sizeof(unsigned) &&
                std::atomic<unsigned>::is_always_lock_free);
  ::syscall(SYS_futex, reinterpret_cast<unsigned*>(&word), FUTEX_WAIT_PRIVATE, seen, nullptr,
            nullptr, 0);
}

// Wakes at most `count` of the threads sleeping on the word.
void wake(std::atomic<unsigned>& word, int count) {
  ::syscall(SYS_futex, reinterpret_cast<unsigned*>(&word), FUTEX_WAKE_PRIVATE, count, nullptr,
            nullptr, 0);
}

// Spins until done() or SPIN_FOR has passed; true when done() came first.
template <class Done>
bool spin_until(Done done) {
  const auto end = std::chrono::steady_clock::now() + SPIN_FOR;
  for (;;) {
    for (int k = 0; k < 64; ++k) {
      if (done()) return true;
      cpu_relax();
    }
    if (std::chrono::steady_clock::now() >= end) return done();
  }
}

}  // namespace

struct ThreadPool::Job {
  const std::function<void(int)>* task = nullptr;
  int count = 0;
  int max_helpers = 0;
  Shares shares = Shares::SHRINKING;
  // The counter every thread of the job changes, on a cache line of its own: the fields beside
  // it are read at every hand-out and would otherwise move with it from core to core.
  alignas(64) std::atomic<int> next{0};  // the next task to hand out
  // Workers on the job; joined under the mutex, left without it.
  alignas(64) std::atomic<int> helpers{0};
  std::exception_ptr error;  // set under the mutex
};

int usable_cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

int jobs_within_cpus(int jobs, std::string_view tool, std::ostream& notes) {
  const int cpus = usable_cpus();
  if (jobs <= cpus) return jobs;
  notes << "granul " << tool << ": --jobs " << jobs << ": this process may use " << cpus
        << (cpus == 1 ? " CPU" : " CPUs") << "; " << cpus << " go at a time\n";
  return cpus;
}

ThreadPool::ThreadPool(int workers) {
  for (int k = 0; k < workers; ++k) {
    workers_.emplace_back([this](const std::stop_token& stop) { work(stop); });
  }
}

ThreadPool::~ThreadPool() {
  for (std::jthread& w : workers_) w.request_stop();
  posted_.fetch_add(1);
  wake(posted_, INT_MAX);
  workers_.clear();  // joins them
}

void ThreadPool::run(int count, int width, const std::function<void(int)>& task, Shares shares) {
  const int helpers = std::min({width - 1, static_cast<int>(workers_.size()), count - 1});
  if (helpers <= 0) {
    for (int k = 0; k < count; ++k) task(k);
    return;
  }
  Job job;
  job.task = &task;
  job.count = count;
  job.max_helpers = helpers;
  job.shares = shares;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(&job);
  }
  posted_.fetch_add(1);
  wake(posted_, std::min(helpers, WAKES_PER_JOIN));
  take_tasks(job);
  // The helpers are on their last tasks, most often a few microseconds from their end.
  spin_until([&] { return job.helpers.load(std::memory_order_relaxed) == 0; });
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
      if (const int room = job->max_helpers - job->helpers.load(); room > 0)
        wake(posted_, std::min(room, WAKES_PER_JOIN));
      take_tasks(*job);
      detach(*job);
      continue;
    }
    if (!spin_until([&] { return posted_.load(std::memory_order_relaxed) != seen; }))
      sleep_while(posted_, seen);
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

// Tasks are taken a share of those left at a time, half of an even share per thread, down to
// one: threads taking them one by one from a counter on one cache line spend a good part of a
// short job passing that line between them (a quarter of an even share still cost 5 % of the
// CPU time of a direct run in the exchanges), and shares that shrink towards the end leave no
// thread with a long tail of its own while the others wait.
void ThreadPool::take_tasks(Job& job) {
  const int threads = job.max_helpers + 1;
  for (;;) {
    int first = job.next.load();
    int take = 1;
    do {
      if (first >= job.count) return;
      take = job.shares == Shares::ONE_AT_A_TIME ? 1
                                                 : std::max(1, (job.count - first) / (2 * threads));
    } while (!job.next.compare_exchange_weak(first, first + take));
    for (int k = first; k < first + take; ++k) {
      try {
        (*job.task)(k);
      } catch (...) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!job.error) job.error = std::current_exception();
      }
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
