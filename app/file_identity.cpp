// Files told apart by device and inode, or by their resolved path.
#include "app/file_identity.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace taxweight::app {

FileIdentity identify_path(const std::string& path) {
  FileIdentity identity;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, error);
  identity.resolved = (error ? absolute : resolved).lexically_normal().string();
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
