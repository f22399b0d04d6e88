// The threads of a run: one pool that splits the lines of a table, fills
// its columns and weighs its characters. Whatever a task throws comes back
// to the thread that asked for the work, once no task of it is running.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace taxweight::datafile {

// Starts a thread that runs `work` until its stop is requested; throws
// (std::system_error, std::bad_alloc) when the thread cannot be started.
using ThreadStarter = std::function<std::jthread(std::function<void(std::stop_token)>)>;

// The thread of the standard library.
std::jthread start_thread(std::function<void(std::stop_token)> work);

class WorkerPool {
 public:
  using Task = std::function<void(std::size_t)>;

  // Up to `workers` threads besides the caller's, started by `start` at
  // the first run of more than one task, so that a run that never needs
  // them starts none. When one cannot be started the pool keeps those
  // already running and works on them and the caller (missing() tells how
  // many it lacks); a pool without workers runs every task on the caller.
  explicit WorkerPool(std::size_t workers, ThreadStarter start = start_thread);
  // Stops the workers and waits for them.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // The threads asked for, the caller's included.
  std::size_t threads_wanted() const { return wanted_ + 1; }
  // The workers that could not be started: none before they were needed.
  std::size_t missing() const { return started_ ? wanted_ - threads_.size() : 0; }

  // task(i) for every i below `count`, on the workers and on the calling
  // thread, begun in order of i; then in_order(i), when given, on the
  // caller in order of i, each as soon as task(i) is done. When a task
  // throws, no further task begins, those begun are waited for, and the
  // exception is thrown again here after the in_order of the tasks before
  // it (of several, that of the first in order of i). An exception of
  // in_order does the same. Not to be called from within a task.
  void run(std::size_t count, const Task& task, const Task& in_order = {});

 private:
  // Starts the workers, as many as can be.
  void start_workers();
  void work(const std::stop_token& stop);
  // Runs the next task not yet begun, if there is one; with the lock held,
  // which it lets go of while the task runs.
  bool run_one(std::unique_lock<std::mutex>& lock);
  // Waits for task i to end, running other tasks meanwhile; its failure.
  std::exception_ptr wait_for(std::size_t i);
  // Lets no further task begin and waits for those running.
  void stop_run();

  std::size_t wanted_;  // workers
  ThreadStarter start_;
  bool started_ = false;
  std::mutex mutex_;
  std::condition_variable_any work_;  // a new run
  std::condition_variable done_;      // a task ended
  std::uint64_t generation_ = 0;      // of the runs
  std::size_t count_ = 0;
  std::size_t next_ = 0;  // the next task to begin
  std::size_t busy_ = 0;  // tasks running
  static constexpr std::size_t kNoTask = static_cast<std::size_t>(-1);
  std::size_t awaited_ = kNoTask;  // the task the caller waits for, if any
  std::vector<char> finished_;
  std::vector<std::exception_ptr> failures_;  // of each task
  const Task* task_ = nullptr;
  std::vector<std::jthread> threads_;  // last: stopped and joined before the rest goes
};

}  // namespace taxweight::datafile
