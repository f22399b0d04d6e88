// The picture in SVG, PDF or PNG: the two drawn formats made from the SVG by
// taxweight-picture, a program of its own that links librsvg and cairo. The
// SVG is handed to it in a file in memory rather than a pipe, so that its
// standard output can be read to the end without waiting on our writes (and
// a program that goes away early cannot end the run by SIGPIPE); what it
// says on standard error goes to another such file, read once it has ended.
#include "writers/picture_formats.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>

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

// A file in memory, not in any folder.
int memory_file(const char* name) {
  const int fd = ::memfd_create(name, MFD_CLOEXEC);
  if (fd < 0) fail_to_run("cannot make a file in memory for taxweight-picture", errno);
  return fd;
}

void write_whole(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      fail_to_run("cannot hand the SVG to taxweight-picture", errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

// The first line that the program wrote on standard error, if any.
std::string first_line(int fd) {
  char text[1024];
  const ssize_t got = ::pread(fd, text, sizeof text, 0);
  if (got <= 0) return {};
  std::string line(text, static_cast<std::size_t>(got));
  line = line.substr(0, line.find('\n'));
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
  return line;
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

// Starts `path` with the SVG file as its standard input, `out` as its
// standard output and `err` as its standard error, with no signal blocked.
pid_t start(const std::string& path, const char* format, int svg, int out, int err) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, svg, 0);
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

void draw(std::string_view svg, PictureFormat format, OutputSink& sink) {
  const std::string& path = program();
  Descriptor input(memory_file("taxweight-svg"));
  write_whole(input.get(), svg);
  if (::lseek(input.get(), 0, SEEK_SET) != 0)
    fail_to_run("cannot hand the SVG to taxweight-picture", errno);
  Descriptor errors(memory_file("taxweight-picture-errors"));
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) fail_to_run("cannot make a pipe for taxweight-picture", errno);
  Descriptor reading(ends[0]);
  Descriptor writing(ends[1]);
  Child child(start(path, format == PictureFormat::pdf ? "pdf" : "png", input.get(), writing.get(),
                    errors.get()));
  writing.close();
  input.close();
  std::size_t written = 0;
  char block[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(reading.get(), block, sizeof block);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      fail_to_run("cannot read what taxweight-picture drew", errno);
    }
    sink.write(std::string_view(block, static_cast<std::size_t>(got)));
    written += static_cast<std::size_t>(got);
  }
  reading.close();
  const int status = child.wait();
  const std::string said = first_line(errors.get());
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
