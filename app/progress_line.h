// A line on a terminal that shows a long run working: the characters weighed
// out of all, from the first second on, cleared at the end.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>

#include "console/byte_stream.h"

namespace taxweight::app {

class ProgressLine {
 public:
  // Shows nothing unless `shown` (standard error a terminal, not in CI).
  ProgressLine(console::ByteSink& err, bool shown) : err_(err), shown_(shown) {}
  ~ProgressLine() { clear(); }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Told from any thread that `done` of `total` characters are weighed.
  void update(std::size_t done, std::size_t total);
  // Removes the line, if one was shown.
  void clear();

 private:
  using Clock = std::chrono::steady_clock;
  console::ByteSink& err_;
  bool shown_;
  Clock::time_point start_ = Clock::now();
  Clock::time_point last_{};
  bool written_ = false;
  std::mutex mutex_;
};

// Whether a progress line may be shown: standard error is a terminal and
// the run is not in CI (the environment's CI=true).
bool progress_wanted(bool err_terminal);

}  // namespace taxweight::app
