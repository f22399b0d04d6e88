// The progress line of a long run.
// Tested in tests/app/app_test.cpp.
#include "app/progress_line.h"

#include <cstdlib>
#include <string>
#include <string_view>

namespace taxweight::app {

namespace {

constexpr auto kFirstShown = std::chrono::seconds(1);
constexpr auto kEvery = std::chrono::milliseconds(100);  // at most ten lines a second

void write(console::ByteSink& sink, std::string_view text) { sink.write(text.data(), text.size()); }

}  // namespace

void ProgressLine::update(std::size_t done, std::size_t total) {
  if (!shown_) return;
  const std::lock_guard<std::mutex> lock(mutex_);
  const Clock::time_point now = Clock::now();
  if (now - start_ < kFirstShown || (written_ && now - last_ < kEvery && done != total)) return;
  last_ = now;
  written_ = true;
  // Back to the start of the line and over what was there.
  write(err_, "\rtaxweight: weighed " + std::to_string(done) + " of " + std::to_string(total) +
                  " characters\033[K");
}

void ProgressLine::clear() {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (!written_) return;
  write(err_, "\r\033[K");
  written_ = false;
}

bool progress_wanted(bool err_terminal) {
  const char* ci = std::getenv("CI");
  return err_terminal && !(ci != nullptr && std::string_view(ci) == "true");
}

}  // namespace taxweight::app
