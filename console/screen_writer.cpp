// Field rendering and line output of the console.
// Tested in tests/console/screen_writer_test.cpp.
#include "console/screen_writer.h"

#include <bit>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "text/float_format.h"

namespace taxweight::console {

void ScreenWriter::write_free_text(std::string_view text) { put(" ", text); }

// Writes the line a + b + CR LF: at once to a terminal, else through the block.
void ScreenWriter::put(std::string_view a, std::string_view b) {
  const std::size_t size = a.size() + b.size() + 2;
  if (!terminal_ && used_ + size > kBlockSize) flush();
  if (size > kBlockSize) {  // longer than any block: straight through, in order
    sink_.write(a.data(), a.size());
    sink_.write(b.data(), b.size());
    sink_.write("\r\n", 2);
    return;
  }
  char* at = block_.data() + used_;
  if (!a.empty()) std::memcpy(at, a.data(), a.size());
  if (!b.empty()) std::memcpy(at + a.size(), b.data(), b.size());
  std::memcpy(at + a.size() + b.size(), "\r\n", 2);
  used_ += size;
  if (terminal_) flush();
}

// The line composed in place at the end of the block, `size` bytes with its
// line end, when it does not simply join the block: as put would write it.
void ScreenWriter::move_in_place_line(std::size_t size) {
  if (!terminal_ && used_ + size > kBlockSize) {
    sink_.write(block_.data(), used_);  // the block as it was before the line
    std::memmove(block_.data(), block_.data() + used_, size);
    used_ = 0;
  }
  used_ += size;
  if (terminal_) flush();
}

void ScreenWriter::flush() {
  if (used_ == 0) return;
  sink_.write(block_.data(), used_);
  used_ = 0;
}

}  // namespace taxweight::console
