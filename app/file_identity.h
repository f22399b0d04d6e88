// Which file a path names, to tell when two names are one file: a hard
// link, a symbolic link or another spelling of the same path.
#pragma once

#include <sys/types.h>

#include <string>

namespace taxweight::app {

struct FileIdentity {
  bool exists = false;   // then device and inode name it
  bool regular = false;  // a regular file, not a device, fifo or folder
  dev_t device = 0;
  ino_t inode = 0;
  std::string resolved;  // the absolute path, symbolic links followed, a dangling one to its target
};

// The file that `path` names, or would name once written.
FileIdentity identify_path(const std::string& path);

// The file open on descriptor `fd`.
FileIdentity identify_descriptor(int fd);

// Whether the two are the same file: the same inode when both exist, else
// the same resolved path.
bool same_file(const FileIdentity& a, const FileIdentity& b);

}  // namespace taxweight::app
