// A fixed table of paths that a signal handler can read without a lock: a
// slot's path is complete before the slot is marked in use, and the handler
// calls nothing but unlink, sigaction and raise.
// Tested in tests/output_safety.sh.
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

// The signals whose default action ends the process: those that a user, a
// batch system or a limit sends (SIGXCPU at `ulimit -t`), and SIGABRT, so
// that an abort removes them too. Not those of a fault of the program itself
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS), whose memory cannot be
// trusted then, and which debuggers and sanitizers catch; nor SIGXFSZ, which
// the run ignores.
constexpr std::array kSignals = {
    SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGPIPE, SIGXCPU, SIGUSR1,
    SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGABRT, SIGPOLL,
#ifdef SIGPWR
    SIGPWR,
#endif
};

// Each of them, and the real-time signals, which end the process too.
template <typename Function>
void for_each_signal(Function function) {
  for (int signal_number : kSignals) function(signal_number);
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
    function(signal_number);
  }
}

// All of them, as a set.
sigset_t handled_signals() {
  sigset_t set;
  sigemptyset(&set);
  for_each_signal([&set](int signal_number) { sigaddset(&set, signal_number); });
  return set;
}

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
    const sigset_t blocked = handled_signals();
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
  action.sa_mask = handled_signals();
  for_each_signal([&action](int signal_number) {
    struct sigaction before {};
    sigaction(signal_number, nullptr, &before);
    if (before.sa_handler == SIG_IGN && signal_number != SIGPIPE) return;
    sigaction(signal_number, &action, nullptr);
  });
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
