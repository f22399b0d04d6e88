// One lock over the tasks of a run: a task is a piece of about 64 KiB of
// lines, a character, or a column down a region of the table, so it costs
// far more than taking the lock for it.
// Tested in tests/pool/worker_pool_test.cpp.
#include "pool/worker_pool.h"

#include <new>
#include <system_error>
#include <utility>

namespace taxweight::datafile {

std::jthread start_thread(std::function<void(std::stop_token)> work) {
  return std::jthread(std::move(work));
}

WorkerPool::WorkerPool(std::size_t workers, ThreadStarter start)
    : wanted_(workers), start_(std::move(start)) {}

void WorkerPool::start_workers() {
  started_ = true;
  try {
    threads_.reserve(wanted_);
    while (threads_.size() < wanted_) {
      threads_.push_back(start_([this](std::stop_token stop) { work(stop); }));
    }
  } catch (const std::system_error&) {
    // Too many threads for the system, or for the address space: the run
    // goes on with those started.
  } catch (const std::bad_alloc&) {
  }
}

WorkerPool::~WorkerPool() {
  for (std::jthread& thread : threads_) thread.request_stop();
}

void WorkerPool::work(const std::stop_token& stop) {
  std::unique_lock<std::mutex> lock(mutex_);
  std::uint64_t seen = 0;
  while (work_.wait(lock, stop, [&] { return generation_ != seen; })) {
    seen = generation_;
    while (run_one(lock)) {
    }
  }
}

bool WorkerPool::run_one(std::unique_lock<std::mutex>& lock) {
  if (next_ >= count_) return false;
  const std::size_t i = next_++;
  ++busy_;
  const Task& task = *task_;
  lock.unlock();
  std::exception_ptr failure;
  try {
    task(i);
  } catch (...) {
    failure = std::current_exception();
  }
  lock.lock();
  --busy_;
  finished_[i] = 1;
  if (failure) {
    failures_[i] = std::move(failure);
    next_ = count_;  // the tasks after it do not begin
  }
  // Only the caller waits: for the task it takes next in order, or for the
  // last to end.
  if (i == awaited_ || busy_ == 0) done_.notify_all();
  return true;
}

std::exception_ptr WorkerPool::wait_for(std::size_t i) {
  std::unique_lock<std::mutex> lock(mutex_);
  awaited_ = i;
  while (finished_[i] == 0) {
    if (!run_one(lock)) done_.wait(lock);
  }
  awaited_ = kNoTask;
  return std::move(failures_[i]);
}

void WorkerPool::stop_run() {
  std::unique_lock<std::mutex> lock(mutex_);
  next_ = count_;
  done_.wait(lock, [&] { return busy_ == 0; });
}

void WorkerPool::run(std::size_t count, const Task& task, const Task& in_order) {
  if (!started_ && count > 1) start_workers();
  if (threads_.empty() || count <= 1) {  // on the caller alone, as it comes
    for (std::size_t i = 0; i < count; ++i) {
      task(i);
      if (in_order) in_order(i);
    }
    return;
  }
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    finished_.assign(count, 0);  // first: should it fail, no task begins
    failures_.assign(count, nullptr);
    task_ = &task;
    next_ = 0;
    count_ = count;
    ++generation_;
  }
  work_.notify_all();
  try {
    for (std::size_t i = 0; i < count; ++i) {
      if (std::exception_ptr failure = wait_for(i)) std::rethrow_exception(failure);
      if (in_order) in_order(i);
    }
  } catch (...) {
    stop_run();
    throw;
  }
  stop_run();
}

}  // namespace taxweight::datafile
