// The weigh command's files: the data file in, the table and the files
// beside it out.
#include "app/weigh_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string_view>

#include "datafile/weigh_run.h"

namespace taxweight::app {

namespace {

void write(console::ByteSink& sink, std::string_view text) { sink.write(text.data(), text.size()); }

// Why a command cannot go on, as its one line on standard error.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The data file, or standard input for "-", open for the run.
class InputFile {
 public:
  explicit InputFile(const std::string& path) {
    if (path == "-") return;
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw Failure(path + ": cannot open: " + std::strerror(errno));
    owned_ = true;
    struct stat info {};
    if (::fstat(fd_, &info) == 0 && S_ISDIR(info.st_mode)) {
      throw Failure(path + ": cannot read: it is a folder");
    }
  }
  ~InputFile() {
    if (owned_) ::close(fd_);
  }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_ = 0;
  bool owned_ = false;
};

void write_file(const std::string& path, const std::string& content, const std::string& what) {
  errno = 0;
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << content;
  file.close();
  if (!file) {
    throw Failure(path + ": cannot write " + what +
                  (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string()));
  }
}

// The warning that names what the answers leave out, if any.
std::string answers_warning(const WeighCommand& command, const datafile::WeighOutcome& outcome) {
  if (outcome.answers_left_out.empty() && !outcome.answers.empty()) return {};
  std::string warning = "taxweight: warning: " + command.answers_path;
  warning += outcome.answers.empty() ? " not written, no character fits a dialogue run: "
                                     : " leaves out: ";
  for (std::size_t i = 0; i < outcome.answers_left_out.size(); ++i) {
    warning += (i == 0 ? "" : ", ") + outcome.answers_left_out[i];
  }
  return warning + "\n";
}

}  // namespace

int run_weigh_command(const WeighCommand& command, console::ByteSink& out, console::ByteSink& err) {
  try {
    InputFile file(command.file);
    datafile::DescriptorSource bytes(file.fd());
    datafile::DataInput input(bytes, command.request.source);
    const datafile::WeighOutcome outcome = datafile::run_weigh(command.request, input);
    if (!outcome.read) throw Failure(outcome.failure);
    // The files first: one that cannot be written is the one line of a failure.
    if (!command.answers_path.empty() && !outcome.answers.empty()) {
      write_file(command.answers_path, outcome.answers, "the answers");
    }
    if (!command.plot_path.empty()) write_file(command.plot_path, outcome.svg, "the picture");
    for (const std::string& warning : outcome.warnings) {
      write(err, "taxweight: " + warning + "\n");
    }
    if (!command.answers_path.empty()) write(err, answers_warning(command, outcome));
    write(out, outcome.table);
    return outcome.all_weighed ? 0 : 1;
  } catch (const Failure& failure) {
    write(err, std::string("taxweight: ") + failure.what() + "\n");
    return 2;
  }
}

}  // namespace taxweight::app
