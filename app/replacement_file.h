// An output file that is replaced whole or not at all.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "console/byte_stream.h"

namespace taxweight::app {

// The mkstemp template of the temporary file beside `target`, in a folder
// that takes names of up to `longest` bytes: .NAME.taxweight-XXXXXX, NAME cut
// short (between two characters of UTF-8) when the whole would be longer,
// down to .taxweight-XXXXXX alone.
std::string temporary_template(const std::string& target, std::size_t longest);

// A file written beside its target as `.NAME.taxweight-XXXXXX` (NAME cut
// short where the folder takes no name so long), flushed to disk, and
// renamed over the target only by commit(): until then the old
// file stays as it was, and a run that fails or is ended by a signal leaves
// it so (the destructor, or the signal handler, removes the temporary
// file). A new file gets the mode 0666 less the umask, a replaced one keeps
// its mode (and, where it may, its owner and group, or else its group). A
// target that exists and is no regular file (a device, a fifo) cannot be
// replaced: it is written in place.

class ReplacementFile {
 public:
  // `shown` is the path as the command line gave it, for the messages;
  // `target` the file it names, symbolic links followed (a dangling one to
  // the target it creates); `what` the output ("the table"). Throws Failure
  // when the file cannot be written.
  ReplacementFile(std::string shown, std::string target, std::string what);
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // The whole content, on the disk when this returns. Throws Failure.
  void write(std::string_view content);

  // The content piece by piece, then finish(): the same file, with no
  // content held whole. append() throws Failure at the first write that
  // fails; after finish() the content is on the disk. Throws Failure.
  void append(std::string_view bytes);
  void finish();

  // Puts the written file in place of the target. Throws Failure.
  void commit();

 private:
  [[noreturn]] void fail(int error) const;
  void adopt_mode(bool replaces, mode_t mode, uid_t owner, gid_t group) const;

  std::string shown_;
  std::string target_;
  std::string what_;
  std::string temporary_;  // empty when the target is written in place
  int fd_ = -1;
  std::optional<console::FdSink> sink_;  // while the content is being written
  bool written_ = false;
  bool committed_ = false;
};

}  // namespace taxweight::app
