// Threads that split the pieces of a region of a table while the reader
// takes their rows in file order.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace taxweight::datafile::table {

class SplitWorkers {
 public:
  // `threads` besides the caller's.
  explicit SplitWorkers(std::size_t threads);
  ~SplitWorkers();
  SplitWorkers(const SplitWorkers&) = delete;
  SplitWorkers& operator=(const SplitWorkers&) = delete;

  // split(i) for every i below `count`, on the workers and on the calling
  // thread, and take(i) on the calling thread in order of i, each as soon as
  // split(i) is done. split must not throw. When take throws, the pieces not
  // yet begun are left, those begun are waited for, and the exception goes
  // on.
  void run(std::size_t count, const std::function<void(std::size_t)>& split,
           const std::function<void(std::size_t)>& take);

 private:
  void work();
  // Splits a piece not yet begun, if there is one; with the lock held,
  // which it lets go of while splitting.
  bool split_one(std::unique_lock<std::mutex>& lock);

  std::mutex mutex_;
  std::condition_variable work_;  // a new region, or the end
  std::condition_variable done_;  // a piece split
  std::uint64_t generation_ = 0;
  bool stop_ = false;
  std::size_t count_ = 0;
  std::size_t next_ = 0;
  std::size_t busy_ = 0;
  std::vector<char> finished_;
  const std::function<void(std::size_t)>* split_ = nullptr;
  std::vector<std::thread> threads_;
};

}  // namespace taxweight::datafile::table
