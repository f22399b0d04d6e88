// taxweight_spawn: times programs from start to end, without a shell, and
// reports their peak resident memory.
//
//   taxweight_spawn PAIRS IN OUT PROGRAM [ARG...] [:: IN OUT PROGRAM [ARG...]]
//
// Runs the first program (and the second, when given) PAIRS times, the two
// alternating pair by pair and their order swapped every pair. Each run has
// its standard input from IN and its standard output to OUT ("-" keeps the
// timer's own). Prints one line a pair:
//   SECONDS_A PEAK_KIB_A STATUS_A [SECONDS_B PEAK_KIB_B STATUS_B]
// SECONDS from just before fork to the end of wait4, PEAK_KIB the child's
// ru_maxrss, STATUS its exit status (128 + signal when killed).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

struct Command {
  const char* in = nullptr;
  const char* out = nullptr;
  std::vector<char*> argv;  // ends with nullptr
};

struct Run {
  double seconds = 0;
  long peak_kib = 0;
  int status = 0;
};

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void redirect(const char* path, int fd, int flags) {
  if (std::string_view(path) == "-") return;
  const int opened = open(path, flags, 0644);
  if (opened < 0 || dup2(opened, fd) < 0) {
    std::fprintf(stderr, "taxweight_spawn: %s: %s\n", path, std::strerror(errno));
    _exit(126);
  }
  close(opened);
}

// fork, not vfork or posix_spawn: a child that shares the timer's memory
// until exec would report the timer's peak as its own.
Run run(const Command& command) {
  Run result;
  const double start = now();
  const pid_t child = fork();
  if (child < 0) {
    std::perror("taxweight_spawn: fork");
    std::exit(2);
  }
  if (child == 0) {
    redirect(command.in, 0, O_RDONLY);
    redirect(command.out, 1, O_WRONLY | O_CREAT | O_TRUNC);
    execvp(command.argv[0], command.argv.data());
    std::fprintf(stderr, "taxweight_spawn: %s: %s\n", command.argv[0], std::strerror(errno));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::perror("taxweight_spawn: wait4");
      std::exit(2);
    }
  }
  result.seconds = now() - start;
  result.peak_kib = usage.ru_maxrss;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

// IN OUT PROGRAM [ARG...] up to "::" or the end.
bool parse(int& i, int argc, char** argv, Command& command) {
  if (argc - i < 3) return false;
  command.in = argv[i++];
  command.out = argv[i++];
  while (i < argc && std::string_view(argv[i]) != "::") command.argv.push_back(argv[i++]);
  command.argv.push_back(nullptr);
  return command.argv.size() > 1;
}

}  // namespace

int main(int argc, char** argv) {
  Command a, b;
  int i = 2;
  const long pairs = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 0;
  bool ok = pairs > 0 && parse(i, argc, argv, a);
  const bool two = ok && i < argc;
  if (two) ok = parse(++i, argc, argv, b);
  if (!ok) {
    std::fputs(
        "usage: taxweight_spawn PAIRS IN OUT PROGRAM [ARG...] [:: IN OUT PROGRAM [ARG...]]\n",
        stderr);
    return 2;
  }
  for (long p = 0; p < pairs; ++p) {
    Run ra, rb;
    if (!two) {
      ra = run(a);
      std::printf("%.9f %ld %d\n", ra.seconds, ra.peak_kib, ra.status);
      continue;
    }
    if (p % 2 == 0) {
      ra = run(a);
      rb = run(b);
    } else {
      rb = run(b);
      ra = run(a);
    }
    std::printf("%.9f %ld %d %.9f %ld %d\n", ra.seconds, ra.peak_kib, ra.status, rb.seconds,
                rb.peak_kib, rb.status);
  }
  return 0;
}
