// Files told apart by device and inode, or by their resolved path.
// Tested in tests/app/app_test.cpp, tests/output_safety.sh.
#include "app/file_identity.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace taxweight::app {

namespace {

// As many links as the kernel follows in one path before it gives up (ELOOP).
constexpr int kLinksFollowed = 40;

// Where a write to `path` goes: a symbolic link at its end followed to its
// target, a dangling one too, for the write creates that target. A loop is
// followed no further than the kernel would: opening it then fails.
std::filesystem::path written_through_links(std::filesystem::path path) {
  for (int links = 0; links < kLinksFollowed; ++links) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(path, error);
    if (error) break;
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return path;
}

}  // namespace

FileIdentity identify_path(const std::string& path) {
  FileIdentity identity;
  std::error_code error;
  const std::filesystem::path written =
      written_through_links(std::filesystem::absolute(path, error));
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(written, error);
  identity.resolved = (error ? written : resolved).lexically_normal().string();
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    identity.exists = true;
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    identity.regular = S_ISREG(info.st_mode);
  }
  return identity;
}

FileIdentity identify_descriptor(int fd) {
  FileIdentity identity;
  struct stat info {};
  if (::fstat(fd, &info) == 0) {
    identity.exists = true;
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    identity.regular = S_ISREG(info.st_mode);
  }
  return identity;
}

bool same_file(const FileIdentity& a, const FileIdentity& b) {
  if (a.exists && b.exists) return a.device == b.device && a.inode == b.inode;
  if (a.exists != b.exists) return false;
  return !a.resolved.empty() && a.resolved == b.resolved;
}

}  // namespace taxweight::app
