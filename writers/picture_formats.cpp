// The picture in SVG, PDF or PNG: the two drawn formats made from the SVG by
// taxweight-picture, a program of its own that links librsvg and cairo. The
// SVG goes to its standard input through a pipe while its standard output
// and standard error are read, all three watched by poll, so that neither
// side waits on the other whatever the sizes; SIGPIPE is held back while
// the SVG is written, so that a program that stops reading early makes that
// write fail instead of ending the run.
// Tested in tests/plot/check_formats.sh.
#include "writers/picture_formats.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

extern char** environ;

namespace taxweight::datafile {

namespace {

bool ends_with_any_case(std::string_view path, std::string_view ending) {
  if (path.size() < ending.size()) return false;
  const std::string_view tail = path.substr(path.size() - ending.size());
  for (std::size_t i = 0; i < ending.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(tail[i])) != ending[i]) return false;
  }
  return true;
}

#if TAXWEIGHT_PICTURES

constexpr const char* kProgram = "taxweight-picture";

bool is_executable_file(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

// The folder of the running program, without the final slash; empty when
// the system does not say.
std::string folder_of_this_program() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof path) return {};
  const std::string program(path, static_cast<std::size_t>(length));
  const std::size_t slash = program.rfind('/');
  return slash == std::string::npos ? std::string() : program.substr(0, slash);
}

// taxweight-picture beside this program (the build folder), where it is
// installed from this program's folder, then on PATH.
std::string find_program() {
  const std::string folder = folder_of_this_program();
  if (!folder.empty()) {
    for (const std::string& candidate :
         {folder + "/" + kProgram, folder + "/" TAXWEIGHT_PICTURE_FROM_BIN "/" + kProgram}) {
      if (is_executable_file(candidate)) return candidate;
    }
  }
  const char* search = std::getenv("PATH");
  std::string_view rest = search != nullptr ? search : "";
  while (search != nullptr) {
    const std::size_t colon = rest.find(':');
    const std::string_view entry = rest.substr(0, colon);
    std::string candidate(entry.empty() ? std::string_view(".") : entry);
    candidate.append("/").append(kProgram);
    if (is_executable_file(candidate)) return candidate;
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return {};
}

const std::string& program() {
  static const std::string found = find_program();
  if (found.empty()) {
    throw PictureError(
        "this installation of taxweight has no PDF or PNG pictures (taxweight-picture is "
        "missing): name the picture .svg");
  }
  return found;
}

[[noreturn]] void fail_to_run(const std::string& what, int error) {
  throw PictureError("cannot draw the picture: " + what + ": " + std::strerror(error));
}

// A descriptor, closed with the object.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { close(); }
  int get() const { return fd_; }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// Writes of the SVG to a program that has stopped reading fail with EPIPE
// instead of raising SIGPIPE (which ends the run) while the object lives:
// the signal is blocked in this thread, and one raised meanwhile dropped.
class SigpipeHeld {
 public:
  SigpipeHeld() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &before_);
  }
  SigpipeHeld(const SigpipeHeld&) = delete;
  SigpipeHeld& operator=(const SigpipeHeld&) = delete;
  ~SigpipeHeld() {
    if (sigismember(&before_, SIGPIPE) == 0) {
      sigset_t pending;
      sigpending(&pending);
      const timespec now{0, 0};
      if (sigismember(&pending, SIGPIPE) == 1) sigtimedwait(&pipe_, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  }

 private:
  sigset_t pipe_;
  sigset_t before_;
};

// A pipe; both ends closed on exec.
std::pair<int, int> make_pipe() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) fail_to_run("cannot make a pipe for taxweight-picture", errno);
  return {ends[0], ends[1]};
}

// The running program, ended (SIGKILL) and waited for when the object goes
// before it was waited for: a sink that throws midway.
class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid) {}
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    wait();
  }
  int wait() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_;
};

// Starts `path` with `in` as its standard input, `out` as its standard
// output and `err` as its standard error, with no signal blocked.
pid_t start(const std::string& path, const char* format, int in, int out, int err) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in, 0);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  posix_spawn_file_actions_adddup2(&actions, err, 2);
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  std::string name = kProgram;
  std::string argument = format;
  char* arguments[] = {name.data(), argument.data(), nullptr};
  pid_t pid = -1;
  const int error = ::posix_spawn(&pid, path.c_str(), &actions, &attributes, arguments, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) fail_to_run("cannot run " + path, error);
  return pid;
}

// The first line of what the program said on standard error.
std::string first_line(std::string said) {
  said = said.substr(0, said.find('\n'));
  while (!said.empty() && std::isspace(static_cast<unsigned char>(said.back()))) said.pop_back();
  return said;
}

void draw(std::string_view svg, PictureFormat format, OutputSink& sink) {
  const std::string& path = program();
  const SigpipeHeld held;
  const auto [in_read, in_write] = make_pipe();
  Descriptor to_child(in_write), child_in(in_read);
  const auto [out_read, out_write] = make_pipe();
  Descriptor from_child(out_read), child_out(out_write);
  const auto [err_read, err_write] = make_pipe();
  Descriptor errors(err_read), child_err(err_write);
  if (::fcntl(to_child.get(), F_SETFL, O_NONBLOCK) != 0) {
    fail_to_run("cannot hand the SVG to taxweight-picture", errno);
  }
  Child child(start(path, format == PictureFormat::pdf ? "pdf" : "png", child_in.get(),
                    child_out.get(), child_err.get()));
  child_in.close();
  child_out.close();
  child_err.close();

  std::size_t written = 0;
  std::string said;
  char block[64 * 1024];
  if (svg.empty()) to_child.close();
  while (from_child.get() >= 0 || errors.get() >= 0) {
    pollfd watched[3] = {
        {to_child.get(), POLLOUT, 0}, {from_child.get(), POLLIN, 0}, {errors.get(), POLLIN, 0}};
    if (::poll(watched, 3, -1) < 0) {
      if (errno == EINTR) continue;
      fail_to_run("cannot wait for taxweight-picture", errno);
    }
    if (watched[0].revents != 0) {
      const ssize_t put = ::write(to_child.get(), svg.data(), svg.size());
      if (put >= 0) {
        svg.remove_prefix(static_cast<std::size_t>(put));
        if (svg.empty()) to_child.close();
      } else if (errno == EPIPE) {
        to_child.close();  // it stopped reading: its status says why
      } else if (errno != EAGAIN && errno != EINTR) {
        fail_to_run("cannot hand the SVG to taxweight-picture", errno);
      }
    }
    if (watched[1].revents != 0) {
      const ssize_t got = ::read(from_child.get(), block, sizeof block);
      if (got > 0) {
        sink.write(std::string_view(block, static_cast<std::size_t>(got)));
        written += static_cast<std::size_t>(got);
      } else if (got == 0) {
        from_child.close();
      } else if (errno != EINTR) {
        fail_to_run("cannot read what taxweight-picture drew", errno);
      }
    }
    if (watched[2].revents != 0) {
      const ssize_t got = ::read(errors.get(), block, sizeof block);
      if (got > 0) {
        if (said.size() < 4096) said.append(block, static_cast<std::size_t>(got));
      } else if (got == 0) {
        errors.close();
      } else if (errno != EINTR) {
        errors.close();
      }
    }
  }
  to_child.close();
  const int status = child.wait();
  said = first_line(said);
  std::string why;
  if (WIFSIGNALED(status)) {
    why = std::string(kProgram) + " was ended by signal " + std::to_string(WTERMSIG(status)) +
          " (" + strsignal(WTERMSIG(status)) + ")";
  } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    why = !said.empty()
              ? said
              : std::string(kProgram) + " ended with status " + std::to_string(WEXITSTATUS(status));
  } else if (written == 0) {
    why = std::string(kProgram) + " wrote nothing";
  }
  if (!why.empty()) throw PictureError("cannot draw the picture: " + why);
}

#endif

}  // namespace

std::optional<PictureFormat> picture_format_of(std::string_view path) {
  if (ends_with_any_case(path, ".svg")) return PictureFormat::svg;
  if (ends_with_any_case(path, ".pdf")) return PictureFormat::pdf;
  if (ends_with_any_case(path, ".png")) return PictureFormat::png;
  return std::nullopt;
}

std::string_view picture_format_name(PictureFormat format) {
  switch (format) {
    case PictureFormat::pdf: return "PDF";
    case PictureFormat::png: return "PNG";
    case PictureFormat::svg: break;
  }
  return "SVG";
}

bool pictures_rendered() { return TAXWEIGHT_PICTURES != 0; }

void prepare_picture_format(PictureFormat format) {
  if (format == PictureFormat::svg) return;
#if TAXWEIGHT_PICTURES
  program();
#else
  throw PictureError(
      "this build of taxweight has no PDF or PNG pictures (it was built without "
      "librsvg): name the picture .svg");
#endif
}

void write_picture(std::string_view svg, PictureFormat format, OutputSink& sink) {
  if (format == PictureFormat::svg) {
    sink.write(svg);
    return;
  }
  prepare_picture_format(format);
#if TAXWEIGHT_PICTURES
  draw(svg, format, sink);
#endif
}

}  // namespace taxweight::datafile
