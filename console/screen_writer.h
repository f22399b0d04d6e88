// The screen writer: renders the items of a line exactly and writes whole
// lines, each ended by carriage return and line feed.
//
// To a terminal every line goes out the moment it is complete; to a file or a
// pipe complete lines gather in an 8192-byte block that is written when the
// next line no longer fits and when the run ends.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "console/byte_stream.h"
#include "text/field_rules.h"

namespace taxweight::console {

// A stored text, unchanged: text.size() characters into `out`.
inline void render_text(std::string_view text, char* out) {
  if (!text.empty()) std::memcpy(out, text.data(), text.size());
}

// One line in composition: items appended in order, nothing between them.
// Lines of this system are at most a few dozen characters. A Line of its own
// keeps its characters in itself; ScreenWriter::line() hands out one that is
// composed in place, at the end of the writer's block.
class Line {
 public:
  static constexpr std::size_t kCapacity = 256;

  Line() : begin_(own_) {}
  Line(const Line&) = delete;
  Line& operator=(const Line&) = delete;

  Line& blanks(int count) { return repeat(' ', count); }
  Line& asterisks(int count) { return repeat('*', count); }
  Line& literal(std::string_view chars) { return text(chars); }
  Line& integer(std::int32_t value, int width) {
    text::render_integer(value, width, grow(static_cast<std::size_t>(width)));
    return *this;
  }
  Line& fixed(float value, int width, int decimals) {
    text::render_fixed(value, width, decimals, grow(static_cast<std::size_t>(width)));
    return *this;
  }
  Line& text(std::string_view stored) {
    render_text(stored, grow(stored.size()));
    return *this;
  }

  std::string_view view() const { return {begin_, size_}; }

 private:
  friend class ScreenWriter;
  explicit Line(char* place) : begin_(place) {}

  Line& repeat(char c, int count) {
    std::memset(grow(static_cast<std::size_t>(count)), c, static_cast<std::size_t>(count));
    return *this;
  }
  char* grow(std::size_t count) {
    assert(size_ + count <= kCapacity);
    char* at = begin_ + size_;
    size_ += count;
    return at;
  }

  char own_[kCapacity];  // unused by a line composed in place
  char* begin_;
  std::size_t size_ = 0;
};

class ScreenWriter {
 public:
  static constexpr std::size_t kBlockSize = 8192;

  ScreenWriter(ByteSink& sink, bool terminal) : sink_(sink), terminal_(terminal) {}
  ScreenWriter(const ScreenWriter&) = delete;
  ScreenWriter& operator=(const ScreenWriter&) = delete;

  // An empty line composed in place, right after what the block holds; it
  // must go to write_line before anything else is written:
  //   out.write_line(out.line().blanks(1).literal("*"));
  Line line() { return Line(block_.data() + used_); }

  // The characters of one composed line, then CR LF, as one piece.
  void write_line(std::string_view chars) {
    // Short lines that join the block are copied here, all others go to put.
    if (terminal_ || chars.size() > Line::kCapacity || chars.size() + 2 > kBlockSize - used_) {
      return put({}, chars);
    }
    char* at = block_.data() + used_;
    if (!chars.empty()) std::memcpy(at, chars.data(), chars.size());
    std::memcpy(at + chars.size(), "\r\n", 2);
    used_ += chars.size() + 2;
  }
  void write_line(const Line& line) {
    if (line.begin_ != block_.data() + used_) return write_line(line.view());
    std::memcpy(line.begin_ + line.size_, "\r\n", 2);
    commit_in_place(line.size_ + 2);
  }
  // CR LF alone.
  void write_empty_line() { write_line(std::string_view{}); }
  // One blank, the text unchanged, CR LF.
  void write_free_text(std::string_view text);
  // Writes out what the block buffer holds; called at every end of the run.
  void flush();

 private:
  void put(std::string_view a, std::string_view b);
  void commit_in_place(std::size_t size) {
    if (terminal_ || size > kBlockSize - used_) return move_in_place_line(size);
    used_ += size;
  }
  void move_in_place_line(std::size_t size);

  ByteSink& sink_;
  bool terminal_;
  // The block, and room after it for one line composed in place.
  std::array<char, kBlockSize + Line::kCapacity + 2> block_;
  std::size_t used_ = 0;
};

}  // namespace taxweight::console
