// Temporary file, fsync, rename.
// Tested in tests/app/app_test.cpp.
#include "app/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

#include "app/failure.h"
#include "app/temporary_files.h"
#include "console/byte_stream.h"

namespace taxweight::app {

namespace {

// The umask, which can only be read by setting it; no other thread runs yet.
mode_t current_umask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// A rename is on the disk once its folder is: best effort.
void sync_folder(const std::string& file) {
  const std::string folder = std::filesystem::path(file).parent_path().string();
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// What the temporary name adds to the target's, after a dot before it.
constexpr std::string_view kSuffix = ".taxweight-XXXXXX";

// The longest name that the folder of `target` takes, as it says.
std::size_t longest_name(const std::string& target) {
  const std::string folder = std::filesystem::path(target).parent_path().string();
  const long longest = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  return longest > 0 ? static_cast<std::size_t>(longest) : NAME_MAX;
}

}  // namespace

std::string temporary_template(const std::string& target, std::size_t longest) {
  const std::filesystem::path path(target);
  const std::string whole = path.filename().string();
  // Room for the dot before NAME and the suffix after it.
  std::size_t kept = longest > kSuffix.size() + 1 ? longest - kSuffix.size() - 1 : 0;
  if (kept >= whole.size()) {
    kept = whole.size();
  } else {
    // Not within a character of UTF-8: back to the first byte of the one cut.
    while (kept > 0 && (static_cast<unsigned char>(whole[kept]) & 0xC0u) == 0x80u) --kept;
  }
  std::string name;
  if (kept > 0) {
    name += '.';
    name.append(whole, 0, kept);
  }
  name += kSuffix;
  return (path.parent_path() / name).string();
}

ReplacementFile::ReplacementFile(std::string shown, std::string target, std::string what)
    : shown_(std::move(shown)), target_(std::move(target)), what_(std::move(what)) {
  struct stat info {};
  const bool exists = ::stat(shown_.c_str(), &info) == 0;
  // Only a file that is not there yet is created: a name that leads to no
  // file (a loop of symbolic links) is not replaced by one.
  if (!exists && errno != ENOENT) fail(errno);
  if (exists && S_ISDIR(info.st_mode)) fail(EISDIR);
  if (exists && !S_ISREG(info.st_mode)) {
    // Written in place, under the name given: /dev/stdout on a pipe is a
    // link to no path that could be resolved.
    target_ = shown_;
    return;
  }
  // A file that may not be written is not replaced either.
  if (exists && ::access(target_.c_str(), W_OK) != 0) fail(errno);
  // A name that the target's folder takes leaves no room for the
  // temporary one: its name is cut short. A file system may take shorter
  // names than it says, and the whole path has a limit too: then the name
  // is cut shorter, down to the suffix alone.
  std::size_t longest = longest_name(target_);
  int error = 0;
  for (;;) {
    temporary_ = temporary_template(target_, longest);
    fd_ = create_temporary_file(temporary_);
    error = errno;
    const std::size_t length = std::filesystem::path(temporary_).filename().string().size();
    if (fd_ >= 0 || error != ENAMETOOLONG || length <= kSuffix.size()) break;
    longest = length / 2;
  }
  if (fd_ < 0) {
    temporary_.clear();
    fail(error);
  }
  adopt_mode(exists, info.st_mode & 07777u, info.st_uid, info.st_gid);
}

void ReplacementFile::adopt_mode(bool replaces, mode_t mode, uid_t owner, gid_t group) const {
  if (!replaces) {
    ::fchmod(fd_, 0666 & ~current_umask());
    return;
  }
  // Changing the owner may clear the set-user-ID bits: the mode comes after.
  // Only root may give a file away; a writer who shares the old file's
  // group may still give it that group, so that the members who could
  // write the old file can write the new one.
  if (::fchown(fd_, owner, group) != 0 && ::fchown(fd_, static_cast<uid_t>(-1), group) != 0) {
    // Neither: the file becomes its writer's, with the old mode.
  }
  ::fchmod(fd_, mode);
}

ReplacementFile::~ReplacementFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temporary_.empty() && !committed_) release_temporary_file(temporary_, false);
}

void ReplacementFile::fail(int error) const {
  throw Failure(shown_ + ": cannot write " + what_ + ": " + std::strerror(error));
}

void ReplacementFile::write(std::string_view content) {
  append(content);
  finish();
}

void ReplacementFile::append(std::string_view bytes) {
  if (!sink_) {
    if (temporary_.empty()) {
      fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd_ < 0) fail(errno);
    }
    // Through the sink of standard output: one way of writing, and of
    // telling its errors, for every output.
    sink_.emplace(fd_);
  }
  sink_->write(bytes.data(), bytes.size());
  if (const int error = sink_->first_error(); error != 0) {
    fd_ = -1;  // the sink closes it
    sink_->finish();
    fail(error);
  }
}

void ReplacementFile::finish() {
  append({});
  // A temporary file goes to the disk before it is closed.
  int error = 0;
  if (!temporary_.empty() && ::fsync(fd_) != 0) error = errno;
  fd_ = -1;  // the sink closes it
  const int closed = sink_->finish();
  sink_.reset();
  if (error == 0 && closed != EINTR) error = closed;
  if (error != 0) fail(error);
  written_ = true;
}

void ReplacementFile::commit() {
  if (temporary_.empty() || committed_) return;
  if (!written_) write({});
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) fail(errno);
  committed_ = true;
  release_temporary_file(temporary_, true);
  sync_folder(target_);
}

}  // namespace taxweight::app
