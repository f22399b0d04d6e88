// One lock over the pieces of a region: a piece is about 64 KiB of lines,
// so a task costs far more than taking the lock for it.
#include "pool/split_workers.h"

namespace taxweight::datafile::table {

SplitWorkers::SplitWorkers(std::size_t threads) {
  // The threads begin work() at once; every member they touch is declared before threads_ and so
  // already built.
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

SplitWorkers::~SplitWorkers() {
  {
    // Set under the lock, so a worker between testing its condition and sleeping cannot miss the
    // wake-up.
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  work_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

bool SplitWorkers::split_one(std::unique_lock<std::mutex>& lock) {
  if (next_ >= count_) return false;
  const std::size_t i = next_++;
  ++busy_;
  // Outlives the unlocked call: run() does not return or rethrow until busy_ is back to 0.
  const std::function<void(std::size_t)>& split = *split_;
  lock.unlock();
  split(i);
  lock.lock();
  --busy_;
  finished_[i] = 1;
  done_.notify_all();
  return true;
}

void SplitWorkers::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  std::uint64_t seen = 0;
  for (;;) {
    work_.wait(lock, [&] { return stop_ || generation_ != seen; });
    if (stop_) return;
    // Noted before splitting, so a worker that finds no piece left sleeps until the next run().
    seen = generation_;
    while (split_one(lock)) {
    }
  }
}

void SplitWorkers::run(std::size_t count, const std::function<void(std::size_t)>& split,
                       const std::function<void(std::size_t)>& take) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    count_ = count;
    next_ = 0;
    finished_.assign(count, 0);
    split_ = &split;
    ++generation_;
  }
  work_.notify_all();
  std::size_t i = 0;
  try {
    for (; i < count; ++i) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        while (finished_[i] == 0) {
          // With 3 pieces and piece 0 on a worker, the caller may split 1 and 2, then sleeps;
          // without workers it splits each piece itself.
          if (!split_one(lock)) done_.wait(lock);
        }
      }
      take(i);
    }
  } catch (...) {
    std::unique_lock<std::mutex> lock(mutex_);
    // No further piece begins, as split_one() now returns false.
    next_ = count_;
    done_.wait(lock, [&] { return busy_ == 0; });
    throw;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [&] { return busy_ == 0; });
}

}  // namespace taxweight::datafile::table
