// A fixed table of paths that a signal handler can read without a lock: a
// slot's path is complete before the slot is marked in use, and the handler
// calls nothing but unlink, sigaction and raise.
#include "app/temporary_files.h"

#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace taxweight::app {

namespace {

constexpr std::array kSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

// A run has at most three output files: the table, the picture, the answers.
struct Slot {
  std::atomic<bool> used{false};
  char path[PATH_MAX] = {};
};
static_assert(std::atomic<bool>::is_always_lock_free);
std::array<Slot, 8> slots;

extern "C" void remove_and_end(int signal_number) {
  for (Slot& slot : slots) {
    if (slot.used.load()) ::unlink(slot.path);
  }
  // The handler was reset on entry (SA_RESETHAND): the signal, blocked until
  // the handler returns, then ends the process with its default action.
  ::raise(signal_number);
}

// Blocks the handled signals for the life of the object.
class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int signal_number : kSignals) sigaddset(&blocked, signal_number);
    sigprocmask(SIG_BLOCK, &blocked, &before_);
  }
  ~SignalsBlocked() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t before_;
};

}  // namespace

void remove_temporary_files_on_signals() {
  struct sigaction action {};
  action.sa_handler = remove_and_end;
  action.sa_flags = static_cast<int>(SA_RESETHAND);
  sigemptyset(&action.sa_mask);
  for (int signal_number : kSignals) sigaddset(&action.sa_mask, signal_number);
  for (int signal_number : kSignals) {
    struct sigaction before {};
    sigaction(signal_number, nullptr, &before);
    if (before.sa_handler == SIG_IGN && signal_number != SIGPIPE) continue;
    sigaction(signal_number, &action, nullptr);
  }
}

int create_temporary_file(std::string& path) {
  if (path.size() >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return -1;
  }
  SignalsBlocked blocked;
  for (Slot& slot : slots) {
    if (slot.used.load()) continue;
    const int fd = ::mkstemp(path.data());
    if (fd < 0) return -1;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.used.store(true);
    return fd;
  }
  errno = EMFILE;  // more outputs than a run has
  return -1;
}

void release_temporary_file(const std::string& path, bool keep) {
  SignalsBlocked blocked;
  if (!keep) ::unlink(path.c_str());
  for (Slot& slot : slots) {
    if (slot.used.load() && path == slot.path) slot.used.store(false);
  }
}

}  // namespace taxweight::app
